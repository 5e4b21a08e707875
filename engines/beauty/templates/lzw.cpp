#include "engines/beauty/templates/lzw.h"

#include <optional>

namespace vxcam::beauty {
namespace {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> stream) : rest_(stream) {}

  std::optional<int> Read(int width) {
    for (; held_ < width; held_ += 8) {
      if (rest_.empty()) return std::nullopt;
      bits_ = bits_ << 8 | rest_.front();
      rest_ = rest_.subspan(1);
    }
    held_ -= width;
    return int(bits_ >> held_) & ((1 << width) - 1);
  }

 private:
  std::span<const uint8_t> rest_;
  uint32_t bits_ = 0;
  int held_ = 0;
};

// Every entry's string already stands in the output: from where the code that opened it began to
// the first byte of the next code. So the dictionary is only those `starts`. Returns the output's
// size; without `out` it does nothing else.
std::optional<int> Expand(std::span<const uint8_t> stream, int32_t* starts, uint8_t* out) {
  BitReader reader(stream);
  int entries = 0;
  int size = 0;
  while (const std::optional<int> code = reader.Read(LzwCodeWidth(entries))) {
    if (*code == kLzwEnd) return size;
    if (*code == kLzwClear) {
      entries = 0;
      continue;
    }
    const int entry = *code - kLzwFirstEntry;
    if (entry >= entries || entries == kLzwMaxEntries) break;
    starts[entries++] = size;
    const int length = entry < 0 ? 1 : starts[entry + 1] - starts[entry] + 1;
    if (length > INT32_MAX - size) break;
    // Byte by byte: the newest entry ends in the first byte that is written here.
    for (int i = 0; out && i < length; ++i) {
      out[size + i] = entry < 0 ? uint8_t(*code) : out[starts[entry] + i];
    }
    size += length;
  }
  return std::nullopt;
}

}  // namespace

HeapArray<uint8_t> FbLzwDecode(FbHeap* heap, std::span<const uint8_t> stream) {
  const auto starts =
      HeapArray<int32_t>::Allocate(heap, std::min<size_t>(stream.size(), kLzwMaxEntries));
  const std::optional<int> size = starts ? Expand(stream, starts.data(), nullptr) : std::nullopt;
  if (!size) return {};
  auto bytes = HeapArray<uint8_t>::Allocate(heap, *size);
  if (bytes) Expand(stream, starts.data(), bytes.data());
  return bytes;
}

}  // namespace vxcam::beauty
