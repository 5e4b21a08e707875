// The warps of gray images that need no coverage span, because they write every pixel.
#include <array>

#include "engines/superphoto/resample/area.h"
#include "engines/superphoto/resample/coverage.h"
#include "engines/superphoto/resample/sampling.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_warp.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// An odd count gives a middle step, 10, that is equally far from both corners.
constexpr int kSubpixelSteps = 21;
using SubpixelTable = std::array<std::array<uint8_t, kSubpixelSteps>, kSubpixelSteps>;

// Decays with the distance, in steps, from the nearest corner.
SubpixelTable BuildSubpixelTable() {
  // Weights run from 255 on a source pixel down to 62 in the middle of four, where the distance is
  // hypot(10, 10) = 14.1 and 255 * exp(-1.41) = 62. No entry is 0.
  constexpr double kDecayPerStep = 0.1;
  const auto to_corner = [](int step) { return std::min(step, kSubpixelSteps - 1 - step); };
  SubpixelTable table;
  for (int i = 0; i < kSubpixelSteps; ++i) {
    for (int j = 0; j < kSubpixelSteps; ++j) {
      const double distance = std::hypot(to_corner(i), to_corner(j));
      table[i][j] = uint8_t(std::lround(255 * std::exp(-kDecayPerStep * distance)));
    }
  }
  return table;
}

// A position of 3.25 has the fraction 0.25 and falls in step 5 of 0 to 20. A negative position has
// a negative fraction, which the clamp turns into step 0.
int SubpixelStep(float position) {
  const double fraction = position - std::trunc(position);
  return std::clamp(SaturateCast(fraction * kSubpixelSteps), 0, kSubpixelSteps - 1);
}

// Walks the source in equal steps between the positions of column 0 and of the column just past
// the end. The width must not be 0. Positions are summed in float, so starting partway along a row
// could round differently.
void WarpRowNearest(ConstPlane source, SourceLine line, int width, uint8_t* out) {
  const Position start = line.At(0), end = line.At(width);
  const double per_pixel = 1.0 / width;
  const Position step = {float((end.x - start.x) * per_pixel),
                         float((end.y - start.y) * per_pixel)};
  // The added half makes the conversion to int choose the nearest pixel.
  Position at = {start.x + 0.5f, start.y + 0.5f};
  for (int x = 0; x < width; ++x, at.x += step.x, at.y += step.y) {
    out[x] = source.ClampedAt(SaturateCast(at.x), SaturateCast(at.y));
  }
}

// Maps each output pixel back to the source: the first six coefficients give the numerators, and
// the last two, with a constant 1, the common divisor. With m[6] = 0.001, column 500 of row 0 has
// depth 1.5, so a numerator of 300 reads source column 200.
template <typename T>
void WarpPerspective(PlaneView<const T> source, PlaneView<T> destination, const float* m) {
  const Transform numerators = AffineOf(m);
  for (int y = 0; y < destination.height; ++y) {
    const SourceLine line(numerators, y);
    const float row_depth = 1 + float(y) * m[7];
    for (int x = 0; x < destination.width; ++x) {
      const float depth = row_depth + float(x) * m[6];
      const Position at = line.At(x);
      destination.At(x, y) = SampleBilinearOrZero(source, {at.x / depth, at.y / depth});
    }
  }
}

}  // namespace

// The table is built on the first call, and C++ makes that initialisation happen once even if
// threads arrive together.
int vdSubpixelWeight(float x, float y) {
  static const SubpixelTable vdSubpixelWeightTable = BuildSubpixelTable();
  return vdSubpixelWeightTable[SubpixelStep(y)][SubpixelStep(x)];
}

// Writes each sample already multiplied by its weight, and the weight beside it, so that dividing
// the two gives the sample back. The products reach 255 * 255 = 65025, too much for a byte plane.
// Pixels outside `rect` keep their contents.
int vdWarpAffineSubpixelWeighted(const _VDGrayImage* source, _VDGrayImage* values,
                                 _VDGrayImage* weights, const float toSource[6], const float*,
                                 const _VDRect* rect) {
  const ConstPlane from = ViewOf(source);
  if (IsEmpty(from.bounds())) return 0;
  const auto value_plane = ViewOf<int32_t>(values), weight_plane = ViewOf<int32_t>(weights);
  // Limited to what both outputs share, since one loop writes them together.
  const FbRect area = ClippedArea(rect, std::min(value_plane.width, weight_plane.width),
                                  std::min(value_plane.height, weight_plane.height));
  for (int y = area.y; y < Bottom(area); ++y) {
    const SourceLine line(AffineOf(toSource), y);
    for (int x = area.x; x < Right(area); ++x) {
      // Positions beyond the source move to its edge, so border pixels are repeated. A clamped
      // coordinate is whole and lowers the weight no further: beyond a corner the weight is the
      // full 255.
      const float source_x = std::clamp(line.At(x).x, 0.f, float(from.width - 1));
      const float source_y = std::clamp(line.At(x).y, 0.f, float(from.height - 1));
      const int weight = vdSubpixelWeight(source_x, source_y);
      value_plane.At(x, y) = SampleNearest(from, source_x, source_y) * weight;
      weight_plane.At(x, y) = weight;
    }
  }
  return 0;
}

int vdWarpAffineNearestGray(const _VDGrayImage* source, _VDGrayImage* destination,
                            const float toSource[6], int threads) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  // WarpRowNearest divides by the output width and needs at least one source pixel to clamp to.
  if (IsEmpty(from.bounds()) || IsEmpty(to.bounds())) return 0;
  // Each row is computed from its own start, so the split between threads does not affect the
  // result.
  ForEachRange(to.height, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      WarpRowNearest(from, SourceLine(AffineOf(toSource), y), to.width, to.Row(y));
    }
  });
  return 0;
}

int vdWarpPerspectiveGray(const _VDGrayImage* source, _VDGrayImage* destination,
                          const float toSource[8]) {
  WarpPerspective<uint8_t>(ViewOf(source), ViewOf(destination), toSource);
  return 0;
}

int vdWarpPerspectiveGray32(const _VDGrayImage* source, _VDGrayImage* destination,
                            const float toSource[8]) {
  WarpPerspective<int32_t>(ViewOf<int32_t>(source), ViewOf<int32_t>(destination), toSource);
  return 0;
}
