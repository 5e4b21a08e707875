/*
 * Pins the histogram and lookup-table builders to counts and levels that can be worked out by
 * hand. Small synthetic planes or histograms go in, and whole results or chosen entries are
 * compared, so a changed sampling grid, tie rule or clipping order shows up.
 */
#include "engines/superphoto/tone/histogram_match.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

// Both first and last are included, hence the + 1 on the end pointer.
Histogram Uniform(int first, int last, int count) {
  Histogram histogram{};
  std::fill(&histogram[first], &histogram[last] + 1, count);
  return histogram;
}

TEST(Histogram, EachBuilderHasItsOwnGrid) {
  const auto ramp = TestPlane::Generate(33, 17, [](int x, int) { return x; });
  const Histogram coarse = getHist(ramp);
  // The counts fit one sample every 16 pixels: columns 0, 16 and 32 in rows 0 and 16, two of them
  // on level 32.
  EXPECT_EQ(SampleCount(coarse), 6);
  EXPECT_EQ(coarse[32], 2);

  const TestPlane flat(33, 17, 10);
  const ConstPlane planes[] = {ramp, flat};
  Histogram histograms[2];
  int64_t sums[2];
  EXPECT_EQ(vdGetHistogramsSubsampled(planes, histograms, sums), 17 * 3);
  EXPECT_EQ(sums[0], 16 * 17 * 3);
  EXPECT_EQ(sums[1], 10 * 17 * 3);

  EXPECT_EQ(vdGetLimitedHistogram(ramp, 1, histograms[0]), 4 * 2);
  EXPECT_EQ(vdGetLimitedHistogram(TestPlane(1, 9), 1, histograms[0]), 0);
  EXPECT_EQ(getHist({}), Histogram{});
}

TEST(Histogram, ClippingFillsTheNearestBinsLeftFirstAndDropsWhatHasNoRoom) {
  Histogram histogram = Uniform(100, 100, 35);
  compute_limited_histogram_from_histogram(histogram, 100, 0.1f);
  // The limit is 0.1 of 100, or 10 a bin. Of the 25 cut off, bin 99 takes 10, then 101 takes 10,
  // and 98 gets the last 5.
  Histogram expected = Uniform(99, 101, 10);
  expected[98] = 5;
  EXPECT_EQ(histogram, expected);

  histogram = Uniform(0, 3, 1000);
  compute_limited_histogram_from_histogram(histogram, 4000, 0.001f);
  // At a limit of 4, all 256 bins together hold 1024 of the 4000 counts; the rest are lost.
  EXPECT_EQ(histogram, Uniform(0, 255, 4));
}

TEST(Histogram, PercentilesStayInOrderAndInsideThePlane) {
  const auto ramp = TestPlane::Generate(800, 1, [](int x, int) { return x / 8; });
  const Percentiles spread = vdGetHistogramPercentiles(ramp, {0, -5, 9999, 5}, 0.75f, 0.25f);
  EXPECT_EQ(std::tuple(spread.count, spread.low, spread.high), std::tuple(100, 24, 74));
  for (const auto& [level, high] : {std::pair(7, 8), {255, 255}}) {
    const Percentiles flat =
        vdGetHistogramPercentiles(TestPlane(9, 9, level), {0, 0, 8, 8}, 0.9f, 0.1f);
    // On a flat picture high is kept one above low, except at 255, where there is no room.
    EXPECT_EQ(std::pair(flat.low, flat.high), std::pair(level, high));
  }
}

TEST(Lut, MapsEveryRowInPlace) {
  Lut negative;
  for (int i = 0; i < 256; ++i) negative[i] = 255 - i;
  for (const int height : {3, 13}) {
    const TestPlane source = test::RandomPlane(21, height, 1);
    TestPlane plane = source;
    vdApplyLut(plane, plane, negative);
    // The expectation reads the untouched copy, because plane was both input and output.
    EXPECT_EQ(plane,
              TestPlane::Generate(21, height, [&](int x, int y) { return 255 - source.At(x, y); }));
  }
}

TEST(HistogramMatch, RecoversAGainAndExtendsItsLastSlope) {
  const Histogram dark = Uniform(0, 99, 100), bright = Uniform(0, 199, 50);
  const Lut same = vdHistogramMatchLut(dark, dark, 10000, 10000, TopLevels::kMatched);
  const Lut doubled = vdHistogramMatchLut(dark, bright, 10000, 10000, TopLevels::kMatched);
  const auto wide = vdHistogramMatchLut16(dark, bright, 10000, 10000);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(same[x], x);
    // Dark level x holds ranks 100x to 100x + 99, which bright spreads over levels 2x and 2x + 1;
    // the lower one is expected. From 100 on dark is empty and the slope of 2 goes on, up to 510
    // in the 16-bit table.
    EXPECT_EQ(doubled[x], std::min(2 * x, 255));
    EXPECT_EQ(wide[x], 2 * x);
  }
  const Lut topped = vdHistogramMatchLut(dark, dark, 10000, 10000, TopLevels::kWhite);
  EXPECT_EQ(std::pair(int(topped[250]), int(topped[251])), std::pair(250, 255));
}

TEST(HistogramMatch, TiesGetTheirMeanButTheTopmostGetTheirLowest) {
  Histogram spikes{};
  spikes[10] = spikes[20] = 5000;
  const Lut lut =
      vdHistogramMatchLut(spikes, Uniform(0, 99, 100), 10000, 10000, TopLevels::kMatched);
  // Level 10 holds the first 5000 ranks, which are target levels 0 to 49 with a mean of 24.5.
  // Level 20 matches 50 to 99 but takes the lowest.
  EXPECT_EQ(lut[10], 25);
  EXPECT_EQ(lut[20], 50);
  EXPECT_EQ(lut[255], 50);
}

TEST(Equalization, SpreadsANarrowPictureMoreAtAHigherLevel) {
  const TestPlane narrow = test::RandomPlane(800, 800, 2, 100, 131);
  const auto spread = [&](int level) {
    const Lut lut = vdBuildEqualizationLut(level, narrow);
    EXPECT_TRUE(std::ranges::is_sorted(lut));
    return lut[131] - lut[100];
  };
  EXPECT_NEAR(spread(0), 31, 1);
  // 31 steps times 2.47 is about 77.
  EXPECT_NEAR(spread(100), 77, 3);  // the bins are cut to 2.47 times the flat level
}

}  // namespace
}  // namespace vxcam::superphoto
