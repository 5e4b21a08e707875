#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engines/superphoto/merge/quotient.h"

namespace vxcam::superphoto::merge {
namespace {

// Every sum that a strip of one total can hold, at every total that comes with one, truncated and
// to nearest: the vectors give the plain loop's bytes, row tails among them.
TEST(ScaleRow, GivesThePlainBytesForEveryCommonTotalAndSum) {
  constexpr int kRow = 1 << 16;
  static uint16_t sums[kRow];
  static uint8_t vectors[kRow], plain[kRow];
  for (int total = 1; total <= kLargestCommonTotal; ++total) {
    const int count = std::min(255 * total + 1, kRow) - total % 5;  // tails of every length
    for (int i = 0; i < count; ++i) sums[i] = uint16_t(count - 1 - i);
    for (const Quotient quotient : {Quotient::kReciprocal, Quotient::kReciprocalRounded}) {
      const float scale = 1 / float(total), half = RoundingOf(quotient);
      std::memset(vectors, 0xa5, count + 1);
      ScaleRow(sums, scale, half, count, vectors);
      ScaleRowPlainly(sums, scale, half, 0, count, plain);
      ASSERT_EQ(std::memcmp(vectors, plain, count), 0) << "total " << total;
      ASSERT_EQ(vectors[count], 0xa5) << "wrote past the row at total " << total;
    }
  }
}

}  // namespace
}  // namespace vxcam::superphoto::merge
