// Converts between 4:2:0 frames and rows of RGB pixels, for any layout and colour rule.
#pragma once

#include "engines/superphoto/formats/colour_rules.h"
#include "engines/superphoto/formats/yuv_image.h"

namespace vxcam::superphoto {

// Green is always the second byte.
struct PixelLayout {
  // In kBgr pixel 2 starts at byte 6, so blue is read from 6, green from 7 and red from 8.
  constexpr RgbBytes Load(const uint8_t* row, int x) const {
    return {row[bytes * x + red], row[bytes * x + 1], row[bytes * x + blue]};
  }
  constexpr void Store(RgbBytes pixel, uint8_t* row, int x) const {
    row[bytes * x + red] = pixel.r;
    row[bytes * x + 1] = pixel.g;
    row[bytes * x + blue] = pixel.b;
    if (opaque) row[bytes * x + 3] = 255;
  }

  int bytes;
  int red;
  int blue;
  bool opaque = false;  // otherwise a fourth byte is left alone
};

inline constexpr PixelLayout kRgb = {3, 0, 2};
inline constexpr PixelLayout kBgr = {3, 2, 0};
inline constexpr PixelLayout kRgbx = {4, 0, 2};
inline constexpr PixelLayout kBgrx = {4, 2, 0};
inline constexpr PixelLayout kRgba = {4, 0, 2, true};

// A frame format's geometry, with the order of its components.
struct FrameLayout {
  int format;
  YccLayout components = LayoutOf(format);
};

inline constexpr FrameLayout kNv21 = {VD_YUV_NV21};
inline constexpr FrameLayout kNv12 = {VD_YUV_NV12};
inline constexpr FrameLayout kI420 = {VD_YUV_I420};
// I420's planes with the two chroma components exchanged, so that Cr goes to the first chroma
// plane and the converters need no special case.
inline constexpr FrameLayout kYv12 = {
    VD_YUV_I420, {kI420.components.y, kI420.components.cr, kI420.components.cb}};

template <typename Byte>
constexpr Byte& SampleAt(const FrameRows<Byte>& rows, ComponentLayout component, int x) {
  return rows[component.plane][component.At(x)];
}

// Each 2 x 2 block takes the chroma of its top left pixel.
template <FrameLayout kFrame, PixelLayout kPixel, auto kRule>
void RgbToFrame(uint8_t* destination, const uint8_t* source, int width, int height, int stride) {
  // Below 2 in either direction there is no whole 2 x 2 block to convert.
  if (!source || !destination || width < 2 || height < 2) return;
  const FrameView frame = FrameView::Of(kFrame.format, destination, width, height);
  // A stride shorter than a packed row, 0 included, is raised to one: 640 pixels of 3 bytes give
  // 1920.
  const ConstPlane pixels(source, width, height, std::max(stride, kPixel.bytes * width));
  // Only whole blocks are converted: at 5 x 5 the fifth luma row and column keep what they held,
  // though the frame's geometry is still that of 5 x 5.
  for (int y = 0; y < (height & ~1); ++y) {
    const uint8_t* in = pixels.Row(y);
    const FrameRows<uint8_t> out = frame.Rows(y);
    for (int x = 0; x < (width & ~1); ++x) out[0][x] = kRule(kPixel.Load(in, x)).y;
    // Chroma has one row for two luma rows, and the even row of each two supplies it.
    if (y % 2 == 1) continue;
    for (int pair = 0; pair < width / 2; ++pair) {
      const Ycc colour = kRule(kPixel.Load(in, 2 * pair));
      SampleAt(out, kFrame.components.cb, pair) = colour.cb;
      SampleAt(out, kFrame.components.cr, pair) = colour.cr;
    }
  }
}

template <FrameLayout kFrame, PixelLayout kPixel, auto kRule>
void FrameToRgb(const uint8_t* source, uint8_t* destination, int width, int height, int stride) {
  if (!source || !destination || width < 2 || height < 2) return;
  const ConstFrameView frame = ConstFrameView::Of(kFrame.format, source, width, height);
  for (int y = 0; y < (height & ~1); ++y) {
    const FrameRows<const uint8_t> in = frame.Rows(y);
    // Widened before multiplying, so that a large picture does not overflow an int. Unlike in
    // RgbToFrame the stride is not raised, and has to cover a row of pixels.
    uint8_t* out = destination + ptrdiff_t{y} * stride;
    for (int pair = 0; pair < width / 2; ++pair) {
      // One chroma pair colours two pixels of this row and the two beside them in the other row of
      // the block.
      const uint8_t cb = SampleAt(in, kFrame.components.cb, pair);
      const uint8_t cr = SampleAt(in, kFrame.components.cr, pair);
      const RgbBytes left = kRule(Ycc{in[0][2 * pair], cb, cr});
      const RgbBytes right = kRule(Ycc{in[0][2 * pair + 1], cb, cr});
      kPixel.Store(left, out, 2 * pair);
      kPixel.Store(right, out, 2 * pair + 1);
    }
  }
}

}  // namespace vxcam::superphoto
