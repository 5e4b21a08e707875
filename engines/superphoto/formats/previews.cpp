// RGB images for looking at a YUV frame, or at the part of it around a point.

#include "engines/superphoto/formats/colour_converter.h"
#include "vxcam/superphoto_rgb.h"

namespace vxcam::superphoto {
namespace {

constexpr int kWindowRadius = 120;         // in pixels of the preview
constexpr int kLargestSideToHalve = 1000;  // larger frames are quartered

// Stores a new black image, or null. Returns its bytes, or nothing.
Plane NewPreview(_VDRGBImage** out, const uint8_t* frame, int width, int height) {
  if (!out) return {};
  // A side that the reduction brings to 0 is refused by vdCreateRGBImage, so a frame smaller than
  // the factor gets a null image.
  _VDRGBImage* image = *out = frame ? vdCreateRGBImage(width, height, VD_RGB_24) : nullptr;
  if (!image) return {};
  // The width of this plane is the stride, in bytes and not in pixels, so that the fill covers
  // whole rows.
  const Plane bytes(static_cast<uint8_t*>(image->data), image->stride, height);
  FillPlane(bytes, 0);
  return bytes;
}

// The truncated mean of block (x, y) of a component.
template <int kSide>
uint8_t BlockMean(const ConstFrameView& frame, ComponentLayout component, int x, int y) {
  const int stride = frame.strides[component.plane];
  const uint8_t* row = frame.planes[component.plane] + ptrdiff_t{kSide * y} * stride;
  unsigned sum = 0;
  for (int i = 0; i < kSide; ++i) {
    // component.At turns a sample's index into its place in the row, so planar and interleaved
    // chroma share this loop.
    for (int j = 0; j < kSide; ++j) sum += row[i * stride + component.At(kSide * x + j)];
  }
  return uint8_t(sum / (kSide * kSide));
}

// Columns left ... right - 1 of rows top ... bottom - 1.
struct Window {
  int left, top, right, bottom;
};

template <FrameLayout kFrame, int kFactor>
void Reduce(const ConstFrameView frame, Window window, Plane preview) {
  constexpr YccLayout kLayout = kFrame.components;
  // The limit comes from the frame because preview.width counts bytes. The window may reach past
  // the image on any side; it is clipped here and in the loops, and pixels outside it stay black.
  const int right = std::min(window.right, frame.width / kFactor);
  for (int y = std::max(window.top, 0); y < std::min(window.bottom, preview.height); ++y) {
    for (int x = std::max(window.left, 0); x < right; ++x) {
      // Chroma has half the resolution, so a block of half the side covers the same area: factor 4
      // averages 16 luma samples and 4 of each chroma component, while factor 2 takes a single
      // chroma sample.
      const Ycc mean = {BlockMean<kFactor>(frame, kLayout.y, x, y),
                        BlockMean<kFactor / 2>(frame, kLayout.cb, x, y),
                        BlockMean<kFactor / 2>(frame, kLayout.cr, x, y)};
      kRgb.Store(kFromLimitedYccRounded(mean), preview.Row(y), x);
    }
  }
}

template <FrameLayout kFrame>
void PreviewWindow(_VDRGBImage** out, const uint8_t* data, int width, int height, Window window,
                   int factor) {
  // Clearing comes first so that a refused factor leaves null and not an old pointer.
  if (out) *out = nullptr;
  if (factor != 2 && factor != 4) return;
  const Plane preview = NewPreview(out, data, width / factor, height / factor);
  if (!preview) return;
  const auto reduce = factor == 2 ? Reduce<kFrame, 2> : Reduce<kFrame, 4>;
  reduce(ConstFrameView::Of(kFrame.format, data, width, height), window, preview);
}

template <FrameLayout kFrame>
void PreviewAround(_VDRGBImage** out, const uint8_t* data, int width, int height, FbPoint point,
                   bool may_quarter) {
  // The shorter side decides, and exactly 1000 is still halved.
  const int factor = may_quarter && std::min(width, height) > kLargestSideToHalve ? 4 : 2;
  // The point is given in frame pixels, the window in preview pixels. In a frame of 4000 x 3000
  // the point (2000, 1500) becomes (500, 375) at factor 4, and the window spans columns 380 ...
  // 619 and rows 255 ... 494.
  const int x = point.x / factor, y = point.y / factor;
  const Window window = {x - kWindowRadius, y - kWindowRadius, x + kWindowRadius,
                         y + kWindowRadius};
  PreviewWindow<kFrame>(out, data, width, height, window, factor);
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdYUV420PToRGBWindow(_VDRGBImage** out, const uint8_t* frame, int width, int height, int x0,
                          int y0, int x1, int y1, int factor) {
  // The corners are in pixels of the reduced image, and x1 and y1 are exclusive.
  PreviewWindow<kI420>(out, frame, width, height, {x0, y0, x1, y1}, factor);
}

void vdNV21ToRGBWindow(_VDRGBImage** out, const uint8_t* frame, int width, int height, int x0,
                       int y0, int x1, int y1, int factor) {
  PreviewWindow<kNv21>(out, frame, width, height, {x0, y0, x1, y1}, factor);
}

void vdYUV420PToRGBWindowAt(_VDRGBImage** out, const uint8_t* frame, int width, int height, int x,
                            int y) {
  PreviewAround<kI420>(out, frame, width, height, {x, y}, true);
}

void vdNV21ToRGBWindowAt(_VDRGBImage** out, const uint8_t* frame, int width, int height, int x,
                         int y, int allowQuarter) {
  PreviewAround<kNv21>(out, frame, width, height, {x, y}, allowQuarter != 0);
}

void vdNV21ToRGBHalf(_VDRGBImage** out, const uint8_t* frame, int width, int height) {
  // The window is the whole halved image, so nothing stays black.
  vdNV21ToRGBWindow(out, frame, width, height, 0, 0, width / 2, height / 2, 2);
}

void vdNV12ToRGB(_VDRGBImage** out, const uint8_t* frame, int width, int height) {
  const Plane preview = NewPreview(out, frame, width, height);
  // This one keeps the full size and reads the samples as full range, while the windows above
  // treat them as limited range.
  FrameToRgb<kNv12, kRgb, FromFullYccByShifts>(frame, preview.data, width, height, preview.stride);
}
