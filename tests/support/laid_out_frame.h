// One picture described each way that camera_image.h allows a frame to lie in memory, in bytes that
// end against an unreadable page, so that a reader who takes a narrower layout than the descriptor
// gives reads the wrong bytes, writes where no plane is, or faults.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/guard_page.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {

class LaidOutFrame {
 public:
  // As the README's host does: both planes take the buffer as their base, and the chroma's offset
  // is the luma's bytes.
  static LaidOutFrame ReadmeLayout(const Picture& picture) {
    const uint32_t luma = LumaBytes(picture);
    return {picture,
            {ContiguousBytes(picture)},
            {0, 0, 0, Width(picture), Height(picture)},
            {0, 0, luma, Width(picture), Height(picture) / 2}};
  }

  // Each plane at a base of its own, its offset 0: the layout that a packed copy has.
  static LaidOutFrame OwnBases(const Picture& picture) {
    const uint32_t luma = LumaBytes(picture);
    return {picture,
            {ContiguousBytes(picture)},
            {0, 0, 0, Width(picture), Height(picture)},
            {0, luma, 0, Width(picture), Height(picture) / 2}};
  }

  // The luma `offset` bytes into the buffer, which both planes take as their base, with the chroma
  // right behind it. The bytes before the luma belong to no plane.
  static LaidOutFrame LumaAtOffset(const Picture& picture, uint32_t offset = 4096) {
    const uint32_t luma = LumaBytes(picture);
    return {picture,
            {offset + ContiguousBytes(picture)},
            {0, 0, offset, Width(picture), Height(picture)},
            {0, 0, offset + luma, Width(picture), Height(picture) / 2}};
  }

  // Chroma rows twice as far apart as the luma's, behind the luma.
  static LaidOutFrame WideChroma(const Picture& picture) {
    const uint32_t luma = LumaBytes(picture);
    return {picture,
            {2 * luma},
            {0, 0, 0, Width(picture), Height(picture)},
            {0, luma, 0, 2 * Width(picture), Height(picture) / 2}};
  }

  // The chroma in a block of its own; `buffer` is the luma's, total_size counts both planes.
  static LaidOutFrame ChromaApart(const Picture& picture) {
    const uint32_t luma = LumaBytes(picture);
    return {picture,
            {luma, luma / 2},
            {0, 0, 0, Width(picture), Height(picture)},
            {1, 0, 0, Width(picture), Height(picture) / 2}};
  }

  // The same, with total_size counting the luma's block alone: each plane fits it from its own
  // base, which is all that the fit asks.
  static LaidOutFrame ChromaApartSizedByLuma(const Picture& picture) {
    LaidOutFrame frame = ChromaApart(picture);
    frame.image_.total_size = LumaBytes(picture);
    return frame;
  }

  // Rows longer than the picture and scanlines below it, as a camera pads them.
  static LaidOutFrame PaddedRows(const Picture& picture, uint32_t extra_columns = 32,
                                 uint32_t extra_rows = 8) {
    const uint32_t stride = Width(picture) + extra_columns;
    const uint32_t scanlines = Height(picture) + extra_rows;
    return {picture,
            {stride * scanlines + stride * (scanlines / 2)},
            {0, 0, 0, stride, scanlines},
            {0, stride * scanlines, 0, stride, scanlines / 2}};
  }

  LaidOutFrame(LaidOutFrame&&) = default;

  // Leaves each plane's `size` at 0, as a host may, since nothing checks it.
  void ForgetSizes() {
    for (camera_plane_t& plane : image_.planes) plane.size = 0;
  }

  // A copy, for some modules change the descriptors that they are given.
  camera_image_t image() const { return image_; }

  // Whether every byte that lies in no plane (before a plane's offset, between the planes, and
  // past their scanlines) is as it was laid out.
  bool GuardsIntact() const {
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const uint8_t* bytes = blocks_[i]->data();
      for (size_t at = 0; at < blocks_[i]->size(); ++at) {
        if (!InAPlane(bytes + at) && bytes[at] != GuardByte(i, at)) return false;
      }
    }
    return true;
  }

 private:
  // The bytes that lie in no plane, and the padding, differ from byte to byte and from picture to
  // picture, so that a reader that merges frames at the wrong place does not write back the very
  // bytes that were there.
  uint8_t GuardByte(size_t block, size_t at) const { return uint8_t(seed_ + 7 * at + 61 * block); }

  // A plane: the block and the byte of it that is its base, its offset from there, its stride and
  // its scanlines. Width and height are the picture's.
  struct Place {
    int block;
    uint32_t base, offset, stride, scanlines;
  };

  static uint32_t Width(const Picture& picture) { return picture.width; }
  static uint32_t Height(const Picture& picture) { return picture.height; }
  static uint32_t LumaBytes(const Picture& picture) { return Width(picture) * Height(picture); }
  static uint32_t ContiguousBytes(const Picture& picture) { return LumaBytes(picture) * 3 / 2; }

  LaidOutFrame(const Picture& picture, std::vector<uint32_t> block_sizes, Place luma,
               Place chroma) {
    for (size_t at = 0; at < picture.bytes.size(); at += 97) seed_ = seed_ * 31 + picture.bytes[at];
    uint32_t total_size = 0;
    for (const uint32_t size : block_sizes) {
      auto& block = blocks_.emplace_back(std::make_unique<GuardedBytes>(size));
      for (size_t at = 0; at < size; ++at) block->data()[at] = GuardByte(blocks_.size() - 1, at);
      total_size += size;
    }
    image_ = {.buffer = blocks_[0]->data(), .total_size = total_size};
    const uint8_t* source = picture.luma();
    const Place places[] = {luma, chroma};
    for (int i = 0; i < 2; ++i) {
      const Place& place = places[i];
      camera_plane_t& plane = image_.planes[i];
      plane = {blocks_[place.block]->data() + place.base,
               place.offset,
               place.stride,
               place.scanlines,
               Width(picture),
               Height(picture) >> i,
               place.stride * place.scanlines};
      for (uint32_t y = 0; y < plane.height; ++y, source += plane.width) {
        std::copy_n(source, plane.width, RowOf(plane, y));
      }
    }
  }

  bool InAPlane(const uint8_t* byte) const {
    return std::ranges::any_of(image_.planes, [&](const camera_plane_t& plane) {
      return byte >= RowOf(plane) && byte < RowOf(plane) + plane.stride * plane.scanlines;
    });
  }

  uint8_t seed_ = 0;
  std::vector<std::unique_ptr<GuardedBytes>> blocks_;
  camera_image_t image_;
};

}  // namespace vxcam::test
