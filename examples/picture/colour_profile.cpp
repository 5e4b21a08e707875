#include "examples/picture/colour_profile.h"

#include <algorithm>
#include <cstddef>

namespace vxcam {

void PutColourProfile(const ColourProfile& profile, std::vector<uint8_t>& stream) {
  constexpr size_t kMarkerSize = 2, kLengthSize = 2;
  constexpr int kStartMarker = 0xD8, kApp0Marker = 0xE0, kProfileMarker = kApp0Marker + 2;
  const auto marker_at = [&stream](size_t at, int marker) {
    return stream.size() >= at + kMarkerSize && stream[at] == 0xFF && stream[at + 1] == marker;
  };
  if (profile.chunks.empty() || !marker_at(0, kStartMarker)) return;
  size_t at = kMarkerSize;
  if (marker_at(at, kApp0Marker) && stream.size() >= at + kMarkerSize + kLengthSize) {
    const size_t length = size_t(stream[at + 2] << 8 | stream[at + 3]);
    at = std::min(at + kMarkerSize + length, stream.size());
  }
  size_t added = 0;
  for (const std::vector<uint8_t>& chunk : profile.chunks)
    added += kMarkerSize + kLengthSize + chunk.size();
  // Room is made with one insertion, which moves the rest of the stream once.
  auto to = stream.insert(stream.begin() + std::ptrdiff_t(at), added, 0);
  for (const std::vector<uint8_t>& chunk : profile.chunks) {
    const size_t length = kLengthSize + chunk.size();
    *to++ = 0xFF;
    *to++ = uint8_t(kProfileMarker);
    *to++ = uint8_t(length >> 8);
    *to++ = uint8_t(length);
    to = std::copy(chunk.begin(), chunk.end(), to);
  }
}

}  // namespace vxcam
