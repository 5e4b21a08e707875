/*
 * Builds the stream anew as its head, the chunks as segments, and its rest, and moves it into
 * place only once complete, which is why a failed allocation leaves the old one untouched.
 */
#include "examples/picture/colour_profile.h"

#include <algorithm>
#include <cstddef>

namespace vxcam {

bool PutColourProfile(const ColourProfile& profile, ByteBlock& stream) {
  constexpr size_t kMarkerSize = 2, kLengthSize = 2;
  constexpr int kStartMarker = 0xD8, kApp0Marker = 0xE0, kProfileMarker = kApp0Marker + 2;
  const auto marker_at = [&stream](size_t at, int marker) {
    return stream.size() >= at + kMarkerSize && stream[at] == 0xFF && stream[at + 1] == marker;
  };
  if (profile.chunks.empty() || !marker_at(0, kStartMarker)) return true;
  size_t at = kMarkerSize;
  if (marker_at(at, kApp0Marker) && stream.size() >= at + kMarkerSize + kLengthSize) {
    // The length is big-endian and counts its own two bytes but not the marker: 00 10 is 16, so
    // the chunks go in at 2 + 2 + 16 = 20. The minimum below holds a cut-off segment to the
    // stream's end.
    const size_t length = size_t(stream[at + 2] << 8 | stream[at + 3]);
    at = std::min(at + kMarkerSize + length, stream.size());
  }
  size_t added = 0;
  for (const ByteBlock& chunk : profile.chunks) added += kMarkerSize + kLengthSize + chunk.size();
  std::optional<ByteBlock> profiled = ByteBlock::Unfilled(stream.size() + added);
  if (!profiled) return false;
  uint8_t* to = std::copy_n(stream.begin(), at, profiled->begin());
  for (const ByteBlock& chunk : profile.chunks) {
    // Counting itself, the length of a 65,533-byte chunk is 65,535, the most that two bytes hold.
    const size_t length = kLengthSize + chunk.size();
    *to++ = 0xFF;
    *to++ = uint8_t(kProfileMarker);
    *to++ = uint8_t(length >> 8);
    *to++ = uint8_t(length);
    to = std::ranges::copy(chunk, to).out;
  }
  std::copy(stream.begin() + at, stream.end(), to);
  stream = std::move(*profiled);
  return true;
}

}  // namespace vxcam
