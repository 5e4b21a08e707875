/*
 * Packs drawings into one list of compressed blobs. EncodeList lays each picture out plainly, four
 * header words before its planes, compresses that with LzwEncode and puts a kind and the
 * compressed size in front. LzwEncode grows its dictionary as it goes and hands its codes to a
 * BitWriter, which packs them without gaps.
 */
#include "tools/makeup_painter/encoder.h"

#include <unordered_map>

namespace vxcam::makeup {
namespace {

class BitWriter {
 public:
  void Write(int code, int width) {
    for (int bit = width - 1; bit >= 0; --bit, ++count_) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      // The highest bit goes first: 5 in 3 bits starts a byte as 101.
      bytes_.back() |= (code >> bit & 1) << (7 - count_ % 8);
    }
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) out.push_back(byte);
}

void AppendWords(std::vector<uint8_t>& out, std::initializer_list<int> words) {
  for (const int word : words) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(word >> shift));
  }
}

}  // namespace

std::vector<uint8_t> LzwEncode(std::span<const uint8_t> bytes, int max_entries) {
  BitWriter writer;
  std::unordered_map<int, int> longer;  // code << 8 | next byte -> code
  int entries = 0;
  for (size_t i = 0; i < bytes.size();) {
    int code = bytes[i++];
    for (; i < bytes.size(); ++i) {
      // One call both looks up and adds. For three bytes of 97, the first round adds the pair and
      // writes 97; the second finds the pair and writes kLzwFirstEntry.
      const auto [entry, is_new] =
          longer.emplace(code << 8 | bytes[i], beauty::kLzwFirstEntry + entries);
      if (is_new) break;
      code = entry->second;
    }
    writer.Write(code, beauty::LzwCodeWidth(entries++));
    if (entries == max_entries) {
      // The clear code still gets the full dictionary's width; the count restarts only after that.
      writer.Write(beauty::kLzwClear, beauty::LzwCodeWidth(std::exchange(entries, 0)));
      longer.clear();
    }
  }
  writer.Write(beauty::kLzwEnd, beauty::LzwCodeWidth(entries));
  return writer.bytes();
}

std::vector<uint8_t> EncodeList(std::span<const Drawing> drawings) {
  constexpr int kBlobKind = 2;
  std::vector<uint8_t> blobs;
  for (const Drawing& drawing : drawings) {
    std::vector<uint8_t> plain;
    AppendWords(
        plain, {drawing.width, drawing.height, !drawing.shading.empty(), !drawing.opacity.empty()});
    Append(plain, drawing.shading);
    Append(plain, drawing.opacity);
    const std::vector<uint8_t> stream = LzwEncode(plain);
    AppendWords(blobs, {kBlobKind, int(stream.size())});
    Append(blobs, stream);
  }
  return blobs;
}

}  // namespace vxcam::makeup
