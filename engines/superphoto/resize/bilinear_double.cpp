// The bilinear resizes that work in double precision, sample by sample.
#include "engines/superphoto/resize/geometry.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"
#include "engines/superphoto/sampling/sampling.h"
#include "vxcam/superphoto_resize.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// A plane as seen after a turn.
template <typename T>
struct TurnedPlane {
  // The origin is the source sample that lands at the turned plane's top left, and the steps walk
  // the source from there, so no pixels are copied. Counterclockwise starts at the source's top
  // right: one column right in the turned plane is one row down in the source. The plane must not
  // be empty, and an unknown orientation gives a null origin.
  static TurnedPlane Of(PlaneView<const T> plane, int orientation) {
    const auto [first, w, h, row] = plane;
    switch (orientation) {
      case VD_ORIENTATION_UPRIGHT:
        return {first, w, h, 1, row};
      case VD_ORIENTATION_COUNTERCLOCKWISE:
        return {&plane.At(w - 1, 0), h, w, row, -1};
      case VD_ORIENTATION_HALF_TURN:
        return {&plane.At(w - 1, h - 1), w, h, -1, -row};
      case VD_ORIENTATION_CLOCKWISE:
        return {&plane.At(0, h - 1), h, w, -row, 1};
      default:
        return {};
    }
  }

  T At(int x, int y) const { return origin[x * column_step + y * row_step]; }

  const T* origin;
  int width;
  int height;
  ptrdiff_t column_step;
  ptrdiff_t row_step;
};

template <typename T, typename Real>
void Resize(TurnedPlane<T> source, ResizeAxis<Real> across, ResizeAxis<Real> down,
            PlaneView<T> destination) {
  // Positions are summed step by step in Real, so rounding builds up along the axis. Computing
  // them as start + index * step could change output bytes.
  Real source_y = down.start;
  for (int y = 0; y < destination.height; ++y, source_y += down.step) {
    const auto [upper, lower, fy] = Between::At(source_y, source.height);
    Real source_x = across.start;
    for (int x = 0; x < destination.width; ++x, source_x += across.step) {
      const auto [left, right, fx] = Between::At(source_x, source.width);
      destination.At(x, y) =
          SaturateCast<T>(MixFour(source.At(left, upper), source.At(right, upper),
                                  source.At(left, lower), source.At(right, lower), fx, fy));
    }
  }
}

template <typename Real>
void ResizeTurned(ConstPlane source, int orientation, Plane destination, Real margin) {
  // This comes first because Of addresses the last row or column and ResizeGeometry needs sizes of
  // at least 1.
  if (IsEmpty(source.bounds()) || IsEmpty(destination.bounds())) return;
  const auto turned = TurnedPlane<uint8_t>::Of(source, orientation);
  if (!turned.origin) return;
  // The sizes after the turn choose the alignment. Widening 4 samples to 7 steps by 3 / 6 less the
  // margin, so the last position stays just under 3, between samples 2 and 3.
  const ResizeGeometry<Real> geometry(turned.width, turned.height, destination.width,
                                      destination.height, margin);
  Resize(turned, geometry.x, geometry.y, destination);
}

}  // namespace

void vdResizeBilinearSimple(const _VDGrayImage* source, _VDGrayImage* destination) {
  ResizeTurned(ViewOf(source), VD_ORIENTATION_UPRIGHT, ViewOf(destination), kStepMargin);
}

void vdResizeBilinearRectOriented(const _VDGrayImage* source, _VDGrayImage* destination,
                                  const _VDRect* rect, int orientation) {
  // Being a float, it makes the whole geometry single precision. Floats near 1 are about 1e-7
  // apart, so kStepMargin would round away.
  constexpr float kSingleStepMargin = 1e-5f;
  ResizeTurned(ClippedCrop(ViewOf(source), rect), orientation, ViewOf(destination),
               kSingleStepMargin);
}

void vdResizeBilinearFit32(const _VDGrayImage* source, _VDGrayImage* destination) {
  constexpr double kFineStepMargin = 1e-12;
  using Axis = ResizeAxis<double>;
  const auto from = ViewOf<int32_t>(source), to = ViewOf<int32_t>(destination);
  if (IsEmpty(from.bounds()) || IsEmpty(to.bounds())) return;

  // The axis with the longer step sets the scale of both.
  const double scale = std::min(double(to.width) / from.width, double(to.height) / from.height);
  const auto align = scale > 1 ? Axis::CornersAligned : Axis::CentresAligned;
  // One axis serves both directions, which keeps the proportions. Fitting 100 x 50 into 50 x 50
  // has steps 2 and 1; the 2 is taken and the result is 50 x 25.
  Axis axis =
      std::ranges::max(align(from.width, to.width), align(from.height, to.height), {}, &Axis::step);
  // The shorter step also puts (extent - 1) / step just above a whole number, so the cast in
  // `fitted` does not lose a sample.
  axis.step -= kFineStepMargin;
  const auto fitted = [&](int extent, int room) {
    return std::clamp(SaturateCast(scale > 1 ? (extent - 1) / axis.step + 1 : scale * extent), 0,
                      room);
  };

  // Whatever the fitted area at the top left does not cover stays 0. The fill runs before the
  // source is read, so the two must not share memory.
  FillPlane(to, 0);
  Resize(TurnedPlane<int32_t>::Of(from, VD_ORIENTATION_UPRIGHT), axis, axis,
         to.Crop({0, 0, fitted(from.width, to.width), fitted(from.height, to.height)}));
}
