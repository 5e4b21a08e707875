#include "engines/superphoto/resize/halving_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engines/superphoto/resize/halving.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// Rows of every width up to a few vectors, random and at the extremes of a byte, through both
// means: the vectors give the plain loop's bytes, their tails too, and write nothing past a row.
template <typename Mean>
void ExpectPlainBytes(Mean mean) {
  constexpr int kMostWidth = 67;
  std::mt19937 random(7);
  uint8_t upper[2 * kMostWidth], lower[2 * kMostWidth];
  uint8_t vectors[kMostWidth + 1], plain[kMostWidth];
  for (const int fill : {-1, 0, 255, 0x80}) {
    for (int i = 0; i < 2 * kMostWidth; ++i) {
      upper[i] = uint8_t(fill < 0 ? random() : fill);
      lower[i] = uint8_t(fill < 0 ? random() : 255 - fill);
    }
    for (int width = 0; width <= kMostWidth; ++width) {
      std::memset(vectors, 0xa5, sizeof vectors);
      HalveRow(upper, lower, width, vectors, mean);
      HalveRowPlainly(upper, lower, 0, width, plain, mean);
      ASSERT_EQ(std::memcmp(vectors, plain, width), 0) << "width " << width << ", fill " << fill;
      ASSERT_EQ(vectors[width], 0xa5) << "width " << width;
    }
  }
}

TEST(HalveRow, GivesThePlainBytes) {
  ExpectPlainBytes(kBlockMean);
  ExpectPlainBytes(kMeanOfPairMeans);
}

// The two means part where truncating each pair first loses a half that the rounding gives back.
TEST(HalveRow, WorkedMeans) {
  EXPECT_EQ(BlockMean::Of(1, 2, 3, 5), 2);
  EXPECT_EQ(MeanOfPairMeans::Of(1, 2, 3, 5), 3);
  EXPECT_EQ(MeanOfPairMeans::Of(255, 255, 255, 254), 255);
}

// Bands on a pool give the caller's bytes, for both means and the pyramid's filter, and keep to the
// rows they are given.
TEST(Halving, InBandsGivesTheBytesOfOneThread) {
  std::mt19937 random(3);
  for (const int width : {96, 101}) {  // a multiple of 32 takes the mean of pair means
    constexpr int kHeight = 75;
    uint8_t source[101 * kHeight];
    for (uint8_t& sample : source) sample = uint8_t(random());
    uint8_t alone[50 * 37], banded[50 * 38];
    const ConstPlane from(source, width, kHeight);
    vdDownscaleHalf(from, Plane(alone, width / 2, kHeight / 2));
    std::memset(banded, 0xa5, sizeof banded);
    const ScopedThreadPool pool(4);
    vdDownscaleHalfInBands(from, Plane(banded, width / 2, kHeight / 2 + 1));
    EXPECT_EQ(std::memcmp(alone, banded, width / 2 * (kHeight / 2)), 0) << width;
    EXPECT_EQ(banded[width / 2 * (kHeight / 2)], 0xa5) << "wrote a row that the source lacks";

    vdPyramidDownHalf(from, Plane(alone, width / 2, kHeight / 2));
    std::memset(banded, 0xa5, sizeof banded);
    vdPyramidDownHalfInBands(from, Plane(banded, width / 2, kHeight / 2 + 1));
    EXPECT_EQ(std::memcmp(alone, banded, width / 2 * (kHeight / 2)), 0) << width;
    EXPECT_EQ(banded[width / 2 * (kHeight / 2)], 0xa5) << "wrote a row that the source lacks";
  }
}

}  // namespace
}  // namespace vxcam::superphoto
