#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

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

// Pairs of sums and totals, as a strip of a merge holds them.
struct Strip {
  void Add(int sum, int total) {
    sums.push_back(uint16_t(sum));
    totals.push_back(uint16_t(total));
  }
  int size() const { return int(sums.size()); }

  std::vector<uint16_t> sums, totals;
};

template <typename Sample>
void ExpectExactQuotients(const Strip& strip, int factor) {
  std::vector<Sample> vectors(strip.size() + 1, Sample(0x5a)), plain(strip.size());
  DivideExactly(factor, strip.sums.data(), strip.totals.data(), strip.size(), vectors.data());
  DivideExactlyPlainly(factor, strip.sums.data(), strip.totals.data(), 0, strip.size(),
                       plain.data());
  for (int i = 0; i < strip.size(); ++i) {
    ASSERT_EQ(int(vectors[i]), int(plain[i]))
        << factor << " * " << strip.sums[i] << " / " << strip.totals[i];
  }
  EXPECT_EQ(vectors.back(), Sample(0x5a)) << "wrote past the strip";
}

// Each multiple of every total up to 1024, and one either side of it, where an estimate that lands
// a little high or low shows; and totals of every size with their largest sums, up to 2^16 - 1,
// and a total of 0. Means and the table's indices, whose factor is the frame count, alike.
TEST(DivideExactly, GivesThePlainQuotientsWhereverTheEstimateMayErr) {
  Strip multiples;
  for (int total = 0; total <= 1024; ++total) {
    for (int mean = 0; mean <= 255; ++mean) {
      for (const int sum : {mean * total - 1, mean * total, mean * total + 1}) {
        if (sum >= 0 && sum <= std::min(255 * std::max(total, 1), 65535)) multiples.Add(sum, total);
      }
    }
  }
  ExpectExactQuotients<uint8_t>(multiples, 1);
  ExpectExactQuotients<int>(multiples, 10);

  std::mt19937 random(5);
  Strip wide;
  for (int i = 0; i < 100000; ++i) {
    const int total = int(random() % 65536);
    const int most = std::min(255 * std::max(total, 1), 65535);
    wide.Add(i % 3 == 0 ? most : int(random() % (most + 1)), total);
  }
  wide.Add(65535, 257);
  ExpectExactQuotients<uint8_t>(wide, 1);
  for (const int factor : {2, 5, 10}) ExpectExactQuotients<int>(wide, factor);
  for (int count = 0; count < 9; ++count) {  // rows shorter than a vector, and its tails
    Strip short_strip;
    for (int i = 0; i < count; ++i) short_strip.Add(wide.sums[i], wide.totals[i]);
    ExpectExactQuotients<uint8_t>(short_strip, 1);
  }
}

// One total that differs anywhere along a strip, in its first block of the check, its last or one
// between, keeps the strip off the common total.
TEST(AllEqual, FindsATotalThatDiffersAnywhere) {
  uint16_t totals[kStripWidth];
  for (const int count : {1, 63, 64, 65, 200, kStripWidth}) {
    std::fill_n(totals, count, uint16_t(80));
    EXPECT_TRUE(AllEqual(totals, count)) << count;
    for (const int at : {0, 1, 63, 64, 65, 128, count - 1}) {
      if (at >= count || count == 1) continue;  // one total is always its own
      totals[at] = 79;
      EXPECT_FALSE(AllEqual(totals, count)) << "at " << at << " of " << count;
      totals[at] = 80;
    }
  }
  EXPECT_TRUE(AllEqual(totals, 0));
}

}  // namespace
}  // namespace vxcam::superphoto::merge
