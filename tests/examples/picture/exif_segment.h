// The EXIF segment of a JPEG file that says how to turn the picture upright.
#pragma once

#include <cstdint>
#include <vector>

namespace vxcam {

// An APP1 segment whose first directory holds the width, then the orientation at byte 36.
inline std::vector<uint8_t> ExifSegment(uint16_t orientation, uint16_t width,
                                        bool big_endian = false) {
  const uint8_t mark = big_endian ? 'M' : 'I';
  std::vector<uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0, mark, mark};
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      segment.push_back(uint8_t(value >> 8 * (big_endian ? bytes - 1 - i : i)));
  };
  put(42, 2);
  put(8, 4);  // the directory follows the header
  put(2, 2);
  const struct { uint16_t tag, value; } entries[] = {{0x0100, width}, {0x0112, orientation}};
  for (const auto& [tag, value] : entries) {
    put(tag, 2);
    put(3, 2);  // one unsigned short, in the first half of the value's four bytes
    put(1, 4);
    put(value, 2);
    put(0, 2);
  }
  put(0, 4);  // no second directory
  return segment;
}

}  // namespace vxcam
