#include "examples/picture/profile_chunks.h"

#include <algorithm>
#include <array>
#include <string>

namespace vxcam::decoding {
namespace {

constexpr size_t kNumberAt = kProfileHeader.size(), kCountAt = kNumberAt + 1;
// The profile's own header: its length in bytes, big-endian, first; at kColourSpaceAt, the colour
// space of the data that it describes. A profile holds at least its header.
constexpr size_t kSizeFieldSize = 4;
constexpr size_t kColourSpaceAt = 16, kColourSpaceSize = 4;
constexpr size_t kHeaderBytes = 128;
constexpr std::string_view kRgbSpace = "RGB ";

std::string Numbered(int number, int count) {
  return "chunk " + std::to_string(number) + " of " + std::to_string(count);
}

// The profile's colour space, as it is printed: trimmed, or empty when it is not letters, digits
// and spaces (a name that cannot be trusted on a terminal).
std::string Printed(std::string_view space) {
  if (!std::ranges::all_of(space, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == ' ';
      }))
    return "";
  return std::string(space.substr(0, space.find_last_not_of(' ') + 1));
}

// Leaves no chunk, and says why.
bool Refuse(ColourProfile& profile, const std::string& why) {
  profile.left_out = "its chunks do not make one: " + why;
  profile.chunks.clear();
  return false;
}

// What the file's own colours are called, where a profile for RGB colours does not describe them.
const char* NotRgb(Colours colours) {
  switch (colours) {
    case Colours::kGrey:
      return "grey";
    case Colours::kCmyk:
    case Colours::kInvertedCmyk:
      return "CMYK";
    case Colours::kYcc:
    case Colours::kRgb:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

bool TakeChunk(ColourProfile& profile, std::span<const uint8_t> header) {
  if (!profile.left_out.empty()) return false;
  if (header.size() < kChunkHeaderSize) return Refuse(profile, "one has no number");
  const int number = header[kNumberAt], count = header[kCountAt];
  if (number == 0 || number > count) {
    return Refuse(profile,
                  "one is numbered " + std::to_string(number) + " of " + std::to_string(count));
  }
  for (const ByteBlock& kept : profile.chunks) {
    if (kept[kCountAt] != count) {
      return Refuse(profile, "one says that there are " + std::to_string(kept[kCountAt]) +
                                 ", another " + std::to_string(count));
    }
    if (kept[kNumberAt] == number) return Refuse(profile, Numbered(number, count) + " comes twice");
  }
  return true;
}

void DropCutShortChunk(ColourProfile& profile, std::span<const uint8_t> header) {
  Refuse(profile,
         (header.size() < kChunkHeaderSize ? std::string("one")
                                           : Numbered(header[kNumberAt], header[kCountAt])) +
             " is cut short");
}

void FinishProfile(ColourProfile& profile, Colours colours) {
  std::vector<ByteBlock>& chunks = profile.chunks;
  if (chunks.empty()) return;
  std::ranges::sort(chunks, {}, [](const ByteBlock& chunk) { return chunk[kNumberAt]; });
  const int count = chunks[0][kCountAt];
  for (int number = 1; number <= count; ++number) {
    if (size_t(number) > chunks.size() || chunks[size_t(number) - 1][kNumberAt] != number) {
      profile.left_out = "its chunks do not make one: " + Numbered(number, count) + " is missing";
      chunks.clear();
      return;
    }
  }
  // The first bytes of the profile, across as many chunks as hold them, and how many it holds.
  std::array<char, kColourSpaceAt + kColourSpaceSize> start;
  size_t known = 0, held = 0;
  for (const ByteBlock& chunk : chunks) {
    held += chunk.size() - kChunkHeaderSize;
    for (size_t at = kChunkHeaderSize; at < chunk.size() && known < start.size(); ++at)
      start[known++] = char(chunk[at]);
  }
  uint32_t said_size = 0;
  for (size_t i = 0; i < kSizeFieldSize && i < known; ++i)
    said_size = said_size << 8 | uint8_t(start[i]);
  if (known < start.size()) {
    profile.left_out = "it is too short to say what colours it is for";
  } else if (said_size != held) {
    profile.left_out = "it says that it is " + std::to_string(said_size) +
                       " bytes long, but its chunks hold " + std::to_string(held);
  } else if (held < kHeaderBytes) {
    profile.left_out = "it is " + std::to_string(held) + " bytes long, shorter than the " +
                       std::to_string(kHeaderBytes) + " of a profile's header";
  } else if (const std::string_view space(start.data() + kColourSpaceAt, kColourSpaceSize);
             space != kRgbSpace) {
    const std::string printed = Printed(space);
    profile.left_out = printed.empty()
                           ? "it is for colours other than the RGB of the picture"
                           : "it is for " + printed + " colours, not the RGB of the picture";
  } else if (const char* own = NotRgb(colours)) {
    profile.left_out = std::string("it is for RGB colours, but the file's own are ") + own;
  }
  if (!profile.left_out.empty()) chunks.clear();
}

}  // namespace vxcam::decoding
