// A picture laid out as a camera delivers it: one buffer, with padded rows and spare scanlines.
#pragma once

#include "examples/picture/picture.h"
#include "framework/core/frame.h"

namespace vxcam::test {

// The picture that a frame of even size shows now: the width of each of its rows, padding left
// out. The luma's width and height are the picture's; of an odd width, the rows of pairs may hold
// a byte more or less than the luma's.
inline Picture PictureOf(const camera_image_t& frame) {
  Picture picture(frame.planes[0].width, frame.planes[0].height);
  picture.bytes.resize(size_t{frame.planes[0].width} * frame.planes[0].height +
                       size_t{frame.planes[1].width} * frame.planes[1].height);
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
  // `offset` bytes come before each plane, and total_size counts them: the planes lie within the
  // buffer, for a reader that finds them from there. The buffer has no byte to spare, for the
  // sanitizer.
  explicit TestFrame(const Picture& picture, uint32_t extra_columns = 0, uint32_t extra_rows = 0,
                     uint32_t offset = 0)
      : TestFrame(picture, picture.width, picture.height, extra_columns, extra_rows, offset) {}
  TestFrame(TestFrame&&) = default;
  TestFrame& operator=(TestFrame&&) = default;

  // The top left `width` x `height` of `picture`, which may be odd: the last column or row then has
  // no chroma of its own, though a row of pairs still holds `width` bytes.
  static TestFrame TopLeft(const Picture& picture, uint32_t width, uint32_t height,
                           uint32_t extra_columns = 0, uint32_t extra_rows = 0,
                           uint32_t offset = 0) {
    return TestFrame(picture, width, height, extra_columns, extra_rows, offset);
  }

  // The same frame with its chroma in a buffer of its own: nothing lies behind the luma rows.
  static TestFrame ChromaApart(const Picture& picture, uint32_t extra_columns = 0,
                               uint32_t extra_rows = 0) {
    return ChromaApart(TestFrame(picture, extra_columns, extra_rows));
  }
  static TestFrame ChromaApart(TestFrame frame) {
    camera_plane_t& luma = frame.image_.planes[0];
    camera_plane_t& chroma = frame.image_.planes[1];
    frame.apart_.assign(RowOf(chroma), RowOf(chroma) + chroma.size);
    frame.bytes_ = std::vector(frame.bytes_.begin(), frame.bytes_.begin() + luma.size);
    luma.base = frame.bytes_.data();
    chroma.base = frame.apart_.data();
    frame.image_.buffer = luma.base;
    return frame;
  }

  // The same frame with only its picture's rows of pairs as chroma scanlines, and its buffer ending
  // there: behind spare luma scanlines, fewer than half of them.
  static TestFrame ChromaOfThePicture(TestFrame frame) {
    auto& [luma, chroma] = frame.image_.planes;
    chroma.scanlines = chroma.height;
    chroma.size = chroma.stride * chroma.scanlines;
    const size_t chroma_base = chroma.base - luma.base;
    const size_t end = RowOf(chroma) - luma.base + chroma.size;
    frame.bytes_ = std::vector(frame.bytes_.begin(), frame.bytes_.begin() + end);
    luma.base = frame.bytes_.data();
    chroma.base = luma.base + chroma_base;
    frame.image_.buffer = luma.base;
    frame.image_.total_size = uint32_t(end);
    return frame;
  }

  // The picture from the first byte of its buffer, its chroma directly behind the luma's scanlines
  // but with its rows `chroma_stride` bytes apart: not one block, unless that is the luma's stride.
  static TestFrame ChromaAtStride(const Picture& picture, uint32_t chroma_stride) {
    return ChromaAtStride(TestFrame(picture), chroma_stride);
  }

  // A frame of an odd width whose chroma rows hold the pairs alone, as camera_image.h allows, and
  // lie at a stride of just those bytes: nothing follows the last pair of the last row.
  static TestFrame PairsOnly(TestFrame frame) {
    camera_plane_t& chroma = frame.image_.planes[1];
    chroma.width = PairWidth(chroma.width);
    return ChromaAtStride(std::move(frame), chroma.width);
  }

  // `frame`, its luma left as it is, and its chroma's rows moved `chroma_stride` bytes apart right
  // behind the luma's scanlines.
  static TestFrame ChromaAtStride(TestFrame frame, uint32_t chroma_stride) {
    auto& [luma, chroma] = frame.image_.planes;
    std::vector<uint8_t> bytes(luma.size + size_t{chroma_stride} * chroma.scanlines, kPadding);
    std::copy_n(RowOf(luma), luma.size, bytes.data());
    for (uint32_t y = 0; y < chroma.height; ++y) {
      std::copy_n(RowOf(chroma, y), chroma.width, bytes.data() + luma.size + y * chroma_stride);
    }
    frame.bytes_ = std::move(bytes);
    luma.base = frame.bytes_.data();
    luma.offset = chroma.offset = 0;
    chroma.base = luma.base + luma.size;
    chroma.stride = chroma_stride;
    chroma.size = chroma_stride * chroma.scanlines;
    frame.image_.buffer = luma.base;
    frame.image_.total_size = uint32_t(frame.bytes_.size());
    return frame;
  }

  // Where Placed lays a frame's planes in one buffer that both take as their base.
  struct Placement {
    uint32_t offset = 0;            // before the luma's first row
    uint32_t gap = 0;               // between the luma's scanlines and the chroma's first row
    uint32_t chroma_stride = 0;     // 0: the luma's
    uint32_t chroma_scanlines = 0;  // 0: as they were
  };

  // `frame`'s picture, its luma at the stride and scanlines that it had, laid out anew as
  // `placement` says, every other byte padding. With no gap and the luma's stride, one block at
  // an offset.
  static TestFrame Placed(TestFrame frame, Placement placement) {
    auto& [luma, chroma] = frame.image_.planes;
    const uint32_t chroma_stride = placement.chroma_stride ? placement.chroma_stride : luma.stride;
    const uint32_t chroma_scanlines =
        placement.chroma_scanlines ? placement.chroma_scanlines : chroma.scanlines;
    const uint32_t luma_bytes = luma.stride * luma.scanlines;
    const uint32_t chroma_offset = placement.offset + luma_bytes + placement.gap;
    std::vector<uint8_t> bytes(chroma_offset + chroma_stride * chroma_scanlines, kPadding);
    for (uint32_t y = 0; y < luma.height; ++y) {
      std::copy_n(RowOf(luma, y), luma.width, bytes.data() + placement.offset + y * luma.stride);
    }
    for (uint32_t y = 0; y < chroma.height; ++y) {
      std::copy_n(RowOf(chroma, y), chroma.width, bytes.data() + chroma_offset + y * chroma_stride);
    }
    frame.bytes_ = std::move(bytes);
    frame.apart_.clear();
    luma = {frame.bytes_.data(), placement.offset, luma.stride, luma.scanlines,
            luma.width,          luma.height,      luma_bytes};
    chroma = {frame.bytes_.data(),
              chroma_offset,
              chroma_stride,
              chroma_scanlines,
              chroma.width,
              chroma.height,
              chroma_stride * chroma_scanlines};
    frame.image_.buffer = frame.bytes_.data();
    frame.image_.total_size = uint32_t(frame.bytes_.size());
    return frame;
  }

  // A copy, for some modules change the descriptors that they are given.
  camera_image_t image() const { return image_; }

  // What the buffer shows now, of a frame of even size.
  Picture picture() const { return PictureOf(image_); }

 private:
  static constexpr uint8_t kPadding = 0x5a;

  TestFrame(const Picture& picture, uint32_t width, uint32_t height, uint32_t extra_columns,
            uint32_t extra_rows, uint32_t offset) {
    const uint32_t stride = width + extra_columns;
    const uint32_t scanlines = height + extra_rows;
    bytes_.assign(stride * (scanlines + scanlines / 2) + 2 * offset, kPadding);
    image_ = {.buffer = bytes_.data(), .total_size = uint32_t(bytes_.size())};

    uint8_t* base = bytes_.data();
    const uint8_t* source = picture.luma();
    for (int i = 0; i < 2; ++i) {
      const uint32_t rows = scanlines >> i;
      image_.planes[i] = {base, offset, stride, rows, width, height >> i, stride * rows};
      for (uint32_t y = 0; y < height >> i; ++y) {
        std::copy_n(source + size_t{y} * picture.width, width, RowOf(image_.planes[i], y));
      }
      source = picture.chroma();
      base += offset + stride * rows;
    }
  }

  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> apart_;  // the chroma, when it has a buffer of its own
  camera_image_t image_;
};

}  // namespace vxcam::test
