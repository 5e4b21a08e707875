// A frame through the built shared library comes back as a JPEG of itself.
#include "tests/support/measure.h"
#include "tests/support/memory_cap.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"

namespace vxcam::test {
namespace {

// The program's own memory. Its tests peak at 479 MiB of address space in a plain build, and their
// allocations at some 11 MiB under a sanitizer or the emulator.
[[maybe_unused]] const bool kMemoryCapped = CapMemory(
    {.address_bytes = 2048 * kMiB, .sanitized_bytes = 256 * kMiB, .emulated_bytes = 256 * kMiB});

constexpr double kFaithfulDb = 40;

// `pair` is 2 for interleaved chroma.
void TurnClockwise(ConstPlane from, Plane to, int pair) {
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      to.At(x, y) = from.At(y * pair + x % pair, from.height - 1 - x / pair);
    }
  }
}

void ExpectFaithful(const std::optional<Picture>& result, const Picture& expected) {
  ASSERT_TRUE(result);
  ASSERT_EQ(std::pair(result->width, result->height), std::pair(expected.width, expected.height));
  EXPECT_GE(Psnr(LumaOf(*result), LumaOf(expected)), kFaithfulDb);
  EXPECT_GE(Psnr(ChromaOf(*result), ChromaOf(expected)), kFaithfulDb);
}

TEST(CopyJob, DecodesToItsPaddedFrameByCopyAndByReference) {
  const Picture portrait = Portrait();
  const TestFrame frame(portrait, 40, 6, 3);
  for (const bool by_reference : {false, true}) {
    ExpectFaithful(ServiceHost::Run({kServiceJobCopy, {frame.image()}, by_reference}), portrait);
  }
}

TEST(CopyJob, IsTurnedAsAsked) {
  Picture expected(38, 22);
  CopyPlane(TexturedPlane(38, 22, 1), LumaOf(expected));
  CopyPlane(RandomPlane(38, 11, 2), ChromaOf(expected));
  const TestFrame frame(expected, 2, 2);
  for (const uint32_t rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    ExpectFaithful(
        ServiceHost::Run({.frames = {frame.image()}, .settings = {.rotation = rotation}}),
        expected);
    Picture turned(expected.height, expected.width);
    TurnClockwise(LumaOf(expected), LumaOf(turned), 1);
    TurnClockwise(ChromaOf(expected), ChromaOf(turned), 2);
    expected = turned;
  }
}

}  // namespace
}  // namespace vxcam::test
