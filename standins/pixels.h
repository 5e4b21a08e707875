// What several stand-ins do with a picture.
#pragma once

#include "engines/common/plane.h"
#include "modules/image_data.h"

namespace vxcam::standin {

// Plane 0 is the luma, plane 1 the chroma.
inline Plane PlaneOf(const morpho_ImageData& image, int index) {
  return {index == 0 ? image.luma : image.chroma, int(image.width), int(image.height >> index),
          int(index == 0 ? image.luma_stride : image.chroma_stride)};
}

// Moves each sample `strength` / 256 of the way to the mean of its 2 x 2 block. `pair` is 2 for
// interleaved chroma, whose neighbour of the same kind is two bytes on: of an odd width, the
// unpaired last byte is left out.
inline void Soften(Plane plane, int strength, int pair = 1) {
  const int width = plane.width / pair * pair;
  for (int y = 0; y + 1 < plane.height; ++y) {
    uint8_t* row = plane.Row(y);
    const uint8_t* below = plane.Row(y + 1);
    for (int x = 0; x + pair < width; ++x) {
      const int mean = (row[x] + row[x + pair] + below[x] + below[x + pair] + 2) / 4;
      row[x] += (mean - row[x]) * strength / 256;
    }
  }
}

// Fills `to` with the central `width` x `height` bytes of `from`, by the nearest sample. `pair` is
// 2 for interleaved chroma. `to` may be the top left of `from` if it has the crop's size.
inline void ShowCentre(ConstPlane from, int width, int height, Plane to, int pair) {
  const int columns = std::min(width, from.width) / pair;
  const int rows = std::min(height, from.height);
  if (columns < 1 || rows < 1) return;
  const int left = (from.width / pair - columns) / 2;
  const int top = (from.height - rows) / 2;
  const int to_columns = to.width / pair;
  for (int y = 0; y < to.height; ++y) {
    const uint8_t* source = from.Row(top + int(int64_t{y} * rows / to.height)) + left * pair;
    for (int x = 0; x < to_columns; ++x) {
      const int column = columns == to_columns ? x : int(int64_t{x} * columns / to_columns);
      for (int i = 0; i < pair; ++i) to.At(x * pair + i, y) = source[column * pair + i];
    }
  }
}

}  // namespace vxcam::standin
