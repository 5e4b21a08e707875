// The bytes of a BMP file. Nothing in them is trusted.
#pragma once

#include <array>
#include <span>

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

inline constexpr int kBmpHeaderBytes = 54;
using BmpHeader = std::array<uint8_t, kBmpHeaderBytes>;

// Rows follow the header at once, and have no padding.
struct BmpShape {
  int bytes_per_pixel() const { return bits_per_pixel >> 3; }
  bool is_rgb() const { return bytes_per_pixel() == 3; }

  // 0 unless every field is positive and the file stays below 2 GiB.
  int PixelBytes() const;

  int width;
  int height;
  int bits_per_pixel;
};

BmpHeader MakeBmpHeader(BmpShape shape);

// Turns top-down RGB into a file's bottom-up BGR, or back. The width counts bytes.
void ReverseRows(Plane pixels);

// A new VD_RGB_24 image from a whole file. Null when that is cut short or not an uncompressed
// 24-bit BMP file, or when memory runs out. Prints nothing.
_VDRGBImage* DecodeBmp(std::span<const uint8_t> file);

}  // namespace vxcam::superphoto
