/*
 * Makes NV21 pictures in one block, luma at a given level and chroma neutral, and describes that
 * block as a camera frame.
 */
#include "examples/picture/picture.h"

#include <algorithm>

namespace vxcam {

Picture::Picture(int columns, int rows, uint8_t level)
    : width(columns), height(rows), bytes(size_t(columns) * rows * 3 / 2, 128) {
  std::fill(luma(), chroma(), level);
}

std::optional<Picture> Picture::Make(int columns, int rows, uint8_t level) {
  std::optional<ByteBlock> bytes = ByteBlock::Make(size_t(columns) * rows * 3 / 2, 128);
  if (!bytes) return std::nullopt;
  Picture picture;
  picture.width = columns;
  picture.height = rows;
  picture.bytes = std::move(*bytes);
  // Width and height must be set by now, as chroma(), where the luma ends, is computed from them.
  std::fill(picture.luma(), picture.chroma(), level);
  return picture;
}

camera_image_t Picture::frame() {
  const auto plane = [columns = uint32_t(width)](uint8_t* base, uint32_t rows) {
    return camera_plane_t{base, 0, columns, rows, columns, rows, columns * rows};
  };
  // The planes point into `bytes`, so the frame must not outlive it.
  return {{plane(luma(), height), plane(chroma(), height / 2)}, luma(), uint32_t(bytes.size())};
}

}  // namespace vxcam
