// The LZW variant that the make-up templates are stored in.
//
// Codes are written most significant bit first. Every code other than kLzwClear and kLzwEnd opens
// a dictionary entry, numbered from kLzwFirstEntry: its string plus the first byte of the next.
#pragma once

#include <algorithm>
#include <bit>

#include "engines/common/heap.h"

namespace vxcam::beauty {

inline constexpr int kLzwClear = 256;
inline constexpr int kLzwEnd = 257;
inline constexpr int kLzwFirstEntry = 258;
inline constexpr int kLzwMaxEntries = (1 << 16) - kLzwFirstEntry;

// The bits of the code that follows `entries` opened ones: 9 to 16.
constexpr int LzwCodeWidth(int entries) {
  return std::min<int>(std::bit_width(unsigned(kLzwFirstEntry + entries)), 16);
}

// False when the heap fails, a code is not yet defined, or the stream stops before its end code.
// Bytes after the end code are ignored.
HeapArray<uint8_t> FbLzwDecode(FbHeap* heap, std::span<const uint8_t> stream);

}  // namespace vxcam::beauty
