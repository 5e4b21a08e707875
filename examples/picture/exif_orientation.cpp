/*
 * Walks the first directory of an Exif block's TIFF data to the orientation tag and returns its
 * value, or kUpright where the data is absent, malformed or lacks a sound one.
 */
#include "examples/picture/exif_orientation.h"

#include <span>

namespace vxcam::decoding {

int ExifOrientation(const KeptExif& exif) {
  constexpr size_t kTiffHeaderSize = 8, kEntrySize = 12;
  constexpr uint32_t kOrientationTag = 0x0112, kShortType = 3;
  if (!exif.data) return kUpright;
  const std::span<const uint8_t> tiff(exif.data + kExifHeader.size(),
                                      exif.size - kExifHeader.size());
  if (tiff.size() < kTiffHeaderSize || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
    return kUpright;
  // Only for spans already known to lie inside `tiff`.
  const auto number = [&tiff, big_endian = tiff[0] == 'M'](size_t at, size_t bytes) {
    uint32_t value = 0;
    // Bytes 01 12 read big-endian, or 12 01 little-endian, both give 0x0112.
    for (size_t i = 0; i < bytes; ++i)
      value |= uint32_t(tiff[at + i]) << 8 * (big_endian ? bytes - 1 - i : i);
    return value;
  };
  const uint32_t directory = number(4, 4);
  // At least 8 bytes are known here, so the subtraction cannot wrap.
  if (number(2, 2) != 42 || directory > tiff.size() - 2) return kUpright;
  const size_t entries = directory + 2;
  const uint32_t count = number(directory, 2);
  // Keeps every entry that the loop reads inside `tiff`.
  if (count > (tiff.size() - entries) / kEntrySize) return kUpright;
  for (size_t at = entries; at < entries + count * kEntrySize; at += kEntrySize) {
    if (number(at, 2) != kOrientationTag) continue;
    // A single short fills the value field's first two bytes in either byte order.
    const uint32_t value = number(at + 8, 2);
    const bool sound = number(at + 2, 2) == kShortType && number(at + 4, 4) == 1;
    return sound && value >= 1 && value <= 8 ? int(value) : kUpright;
  }
  return kUpright;
}

}  // namespace vxcam::decoding
