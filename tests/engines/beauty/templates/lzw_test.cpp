/*
 * Tests the LZW decoder on short streams written by hand and on noise packed by the painter's
 * encoder. Codes are read from the high bit down and start 9 bits wide; 256 clears the table and
 * 257 ends the stream. Decode turns a refused stream into nullopt, which keeps it apart from a
 * valid empty one.
 */
#include "engines/beauty/templates/lzw.h"

#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"
#include "tools/makeup_painter/encoder.h"

namespace vxcam::beauty {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<Bytes> Decode(const Bytes& stream) {
  test::TestHeap heap;
  const HeapArray<uint8_t> bytes = FbLzwDecode(&heap, stream);
  return bytes ? std::optional(Bytes(bytes.begin(), bytes.end())) : std::nullopt;
}

TEST(Lzw, HandMadeStreams) {
  EXPECT_EQ(Decode({0x80, 0x80, 0x55}), Bytes{});                   // end, and a stray byte
  EXPECT_EQ(Decode({0x20, 0xc0, 0xa0, 0x20}), Bytes(3, 65));        // 65, 258, end
  EXPECT_EQ(Decode({0x20, 0xc0, 0xe0, 0x20}), std::nullopt);        // 65, 259, end
  EXPECT_EQ(Decode({0x20, 0xc0, 0xa0}), std::nullopt);              // cut short
  EXPECT_EQ(Decode({0x20, 0xc0, 0x20, 0x50, 0x10}), std::nullopt);  // 65, clear, 258, end
  EXPECT_EQ(Decode({}), std::nullopt);

  // 254 zeros of 9 bits, one of 10, and the end in 10.
  Bytes widening(289);
  // The 254 codes leave 510 as the newest entry, and the width grows there. As 254 * 9 + 10 bits
  // are 287 bytes, the end code 0100000001 starts on a whole byte.
  widening[287] = 0x40;
  widening[288] = 0x40;
  EXPECT_EQ(Decode(widening), Bytes(255));
}

TEST(Lzw, UndoesTheEncoderThroughEveryWidthAndClear) {
  const test::TestPlane noise = test::RandomPlane(500, 400, 1, 0, 60);
  const Bytes bytes(noise.data(), noise.data() + 500 * 400);
  for (const int max_entries : {254, 1000, kLzwMaxEntries}) {
    EXPECT_EQ(Decode(makeup::LzwEncode(bytes, max_entries)), bytes);
  }
  EXPECT_EQ(Decode(makeup::LzwEncode(bytes, kLzwMaxEntries + 1)), std::nullopt);
}

}  // namespace
}  // namespace vxcam::beauty
