// One way to reach Y, Cb and Cr, whether an image is planar, semi-planar or interleaved.
#pragma once

#include "engines/common/image.h"

namespace vxcam {

// One component, on its own sample grid: sample x of a row is Row(y)[x * step].
struct Channel {
  uint8_t* Row(int y) const { return data + ptrdiff_t{y} * stride; }
  uint8_t& At(int x, int y) const { return Row(y)[x * step]; }

  // The sample that belongs to pixel (x, y) of the image.
  uint8_t& AtPixel(int x, int y) const { return At(x >> shift_x, y >> shift_y); }

  explicit operator bool() const { return data != nullptr; }

  uint8_t* data = nullptr;
  int width = 0;  // in samples
  int height = 0;
  int stride = 0;
  int step = 1;
  int shift_x = 0;
  int shift_y = 0;
};

inline Channel ChannelOf(Plane plane) {
  return {plane.data, plane.width, plane.height, plane.stride};
}

struct Ycc {
  uint8_t y;
  uint8_t cb;
  uint8_t cr;

  bool operator==(const Ycc&) const = default;
};

struct YccView {
  // Gray images have only `y`; formats that are not 8-bit YCbCr have no channel at all.
  static YccView Of(const FbImage& image);

  Ycc Pixel(int column, int row) const {
    return {y.At(column, row), cb.AtPixel(column, row), cr.AtPixel(column, row)};
  }

  Channel y;
  Channel cb;
  Channel cr;
};

// Sets a rectangle of a gray image. It must lie inside.
inline void FbFillRect(FbRect rect, const FbImage& gray, uint8_t value) {
  FillPlane(LumaPlane(gray).Crop(rect), value);
}

// Sets a rectangle to luma 0 and chroma 127. Formats that the engines do not work in, NV21 among
// them, are left alone.
void FbFillRectBlack(const FbImage& image, FbRect rect);

}  // namespace vxcam
