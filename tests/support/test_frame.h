// A picture laid out as a camera delivers it: one buffer, with padded rows and spare scanlines.
#pragma once

#include "examples/picture/picture.h"
#include "framework/core/frame.h"

namespace vxcam::test {

// The picture that a frame shows now: the width of each of its rows, padding left out. The luma's
// width and height are the picture's.
inline Picture PictureOf(const camera_image_t& frame) {
  Picture picture(frame.planes[0].width, frame.planes[0].height);
  uint8_t* next = picture.luma();
  for (const camera_plane_t& plane : frame.planes) {
    for (uint32_t y = 0; y < plane.height; ++y) {
      next = std::copy_n(RowOf(plane, y), plane.width, next);
    }
  }
  return picture;
}

class TestFrame {
 public:
  // `offset` bytes come before each plane. The buffer has no byte to spare, for the sanitizer.
  explicit TestFrame(const Picture& picture, uint32_t extra_columns = 0, uint32_t extra_rows = 0,
                     uint32_t offset = 0) {
    const uint32_t width = picture.width;
    const uint32_t stride = width + extra_columns;
    const uint32_t scanlines = picture.height + extra_rows;
    bytes_.assign(stride * (scanlines + scanlines / 2) + 2 * offset, kPadding);
    image_ = {.buffer = bytes_.data(), .total_size = uint32_t(bytes_.size() - 2 * offset)};

    uint8_t* base = bytes_.data();
    const uint8_t* source = picture.luma();
    for (int i = 0; i < 2; ++i) {
      const uint32_t rows = scanlines >> i;
      const uint32_t height = picture.height >> i;
      image_.planes[i] = {base, offset, stride, rows, width, height, stride * rows};
      for (uint32_t y = 0; y < height; ++y, source += width) {
        std::copy_n(source, width, RowOf(image_.planes[i], y));
      }
      base += offset + stride * rows;
    }
  }
  TestFrame(TestFrame&&) = default;

  // The same frame with its chroma in a buffer of its own: nothing lies behind the luma rows.
  static TestFrame ChromaApart(const Picture& picture, uint32_t extra_columns = 0,
                               uint32_t extra_rows = 0) {
    TestFrame frame(picture, extra_columns, extra_rows);
    camera_plane_t& luma = frame.image_.planes[0];
    camera_plane_t& chroma = frame.image_.planes[1];
    frame.apart_.assign(RowOf(chroma), RowOf(chroma) + chroma.size);
    frame.bytes_ = std::vector(frame.bytes_.begin(), frame.bytes_.begin() + luma.size);
    luma.base = frame.bytes_.data();
    chroma.base = frame.apart_.data();
    frame.image_.buffer = luma.base;
    return frame;
  }

  // A copy, for some modules change the descriptors that they are given.
  camera_image_t image() const { return image_; }

  // What the buffer shows now.
  Picture picture() const { return PictureOf(image_); }

 private:
  static constexpr uint8_t kPadding = 0x5a;

  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> apart_;  // the chroma, when it has a buffer of its own
  camera_image_t image_;
};

}  // namespace vxcam::test
