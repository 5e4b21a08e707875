// Between YCbCr and RGB: full-range BT.601 in Q16, every result truncated and clamped to a byte.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// Channels may run from 0 to 32,000 between the steps of a computation.
struct Rgb {
  int r;
  int g;
  int b;

  bool operator==(const Rgb&) const = default;
};

constexpr Rgb ToRgb(Ycc pixel) {
  const int cb = pixel.cb - 128;
  const int cr = pixel.cr - 128;
  return {ClampToByte(pixel.y + ((91881 * cr) >> 16)),
          ClampToByte(pixel.y + ((-22554 * cb - 46802 * cr) >> 16)),
          ClampToByte(pixel.y + ((116130 * cb) >> 16))};
}

constexpr uint8_t LumaOf(Rgb c) {
  return ClampToByte((19654 * c.r + 38470 * c.g + 7471 * c.b) >> 16);
}

constexpr Ycc ToYcc(Rgb c) {
  return {LumaOf(c), ClampToByte(((-11059 * c.r - 21709 * c.g + 32768 * c.b) >> 16) + 128),
          ClampToByte(((32768 * c.r - 27439 * c.g - 5329 * c.b) >> 16) + 128)};
}

// From an image of IsSampledFormat to an RGB or RGBX image of the same size, else kFbBadArgument.
// The fourth bytes of RGBX are left alone.
FbStatus FbImageToRgb(const FbImage& source, const FbImage& destination);

}  // namespace vxcam::beauty
