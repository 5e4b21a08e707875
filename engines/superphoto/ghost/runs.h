// Finding the runs in a mask's row. Masks are mostly uniform, so the search takes long strides.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vxcam::superphoto {

// One of the two kinds of pixel in a mask: those that hold `value`, or all the others.
struct PixelKind {
  static constexpr PixelKind Equal(uint8_t value) { return {value, true}; }
  static constexpr PixelKind Unequal(uint8_t value) { return {value, false}; }
  constexpr PixelKind Opposite() const { return {value, !equal}; }

  // The first such pixel of row[x ... width - 1], or `width`.
  int Find(const uint8_t* row, int x, int width) const {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kOnes = 0x0101010101010101;
    for (; x + 8 <= width; x += 8) {
      uint64_t bytes;
      std::memcpy(&bytes, row + x, sizeof bytes);
      bytes ^= kOnes * value;
      // The lowest byte to borrow is the first zero.
      const uint64_t hits = equal ? (bytes - kOnes) & ~bytes & (kOnes << 7) : bytes;
      if (hits) return x + std::countr_zero(hits) / 8;
    }
    while (x < width && (row[x] == value) != equal) ++x;
    return x;
  }

  uint8_t value;
  bool equal;
};

// Calls visit(first, last) for each longest stretch of the kind, left to right. It may change the
// row anywhere left of `last`.
template <typename Visit>
void ForEachRun(const uint8_t* row, int width, PixelKind kind, const Visit& visit) {
  for (int first = kind.Find(row, 0, width); first < width;) {
    const int end = kind.Opposite().Find(row, first, width);
    visit(first, end - 1);
    first = kind.Find(row, end, width);
  }
}

}  // namespace vxcam::superphoto
