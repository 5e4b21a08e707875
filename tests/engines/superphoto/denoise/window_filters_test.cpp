// The cross-tap, window and pattern filters, and the curve sharpener.
#include "engines/superphoto/denoise/window_filters.h"

#include "engines/superphoto/denoise/cross_tap.h"
#include "engines/superphoto/denoise/curve_sharpen.h"
#include "engines/superphoto/denoise/pattern_filter.h"
#include "engines/superphoto/denoise/print_lanes.h"
#include "tests/engines/superphoto/denoise/noisy.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"

namespace vxcam::superphoto {
namespace {

using namespace test;

// By the table test for levels, level 4 gives no weight from a difference of 72 on.
const RangeWeights kWeights = LevelWeights(4);

// Turns every level round, so a mapped value is easy to tell from a filtered one: 100 becomes 155.
OutputMap Inverting() {
  OutputMap map;
  for (int i = 0; i < 256; ++i) map[i] = uint8_t(255 - i);
  return map;
}
const OutputMap kInverting = Inverting();

// The range-weighted mean of the part of a square window that lies inside.
int WindowMean(ConstPlane image, ConstPlane guide, int x, int y, int radius, int extra_own = 0) {
  // The guide may be larger than the picture by a whole factor, and is then sampled at every r-th
  // pixel.
  const int r = guide.width / image.width;
  int sum = extra_own * image.At(x, y), total = extra_own;
  for (int v = y - radius; v <= y + radius; ++v) {
    for (int u = x - radius; u <= x + radius; ++u) {
      if (!image.Contains(u, v)) continue;
      const int weight = kWeights[guide.At(r * u, r * v) - guide.At(r * x, r * y)];
      sum += weight * image.At(u, v);
      total += weight;
    }
  }
  // The pixel is always inside its own window with a difference of 0, so the total is not zero.
  // The division truncates, which the tests compare exactly.
  return sum / total;
}

TestPlane CrossTapped(const TestPlane& image, ConstPlane guide, int window, int level,
                      int threads) {
  // Filled with 1, so a border that was not copied would show.
  TestPlane result(image.width(), image.height(), 1);
  vdCrossTapRangeFilter(image, result, guide, window, level, threads);
  return result;
}

TEST(CrossTap, MatchesTheModelAndCopiesTheBorder) {
  const TestPlane image = Scene(33, 27), guide = Scene(66, 54, 2);
  for (const int threads : {0, 1, 3, 40}) {
    // Seven rows at the top and at the bottom, on every thread count.
    const auto outside = [&](int x, int y, int last_x) {
      // With a guide the filtered area reaches one column further right, hence last_x: 26 instead
      // of 25.
      return x <= 6 || x > last_x || y <= 6 || y > 19;
    };
    EXPECT_EQ(CrossTapped(image, {}, 13, 4, threads),
              TestPlane::Generate(33, 27, [&](int x, int y) -> int {
                if (outside(x, y, 25)) return image.At(x, y);
                int sum = 256 * image.At(x, y), total = 256;
                // A window of 13 puts the outer taps at 6 and the inner ones at 1, in both
                // directions. The pixel itself has a fixed weight of 256. With a guide the filter
                // takes the full square of radius 6 instead.
                for (const int d : {-6, -1, 1, 6}) {
                  for (const int n : {image.At(x + d, y), image.At(x, y + d)}) {
                    sum += kWeights[n - image.At(x, y)] * n;
                    total += kWeights[n - image.At(x, y)];
                  }
                }
                return sum / total;
              }));
    EXPECT_EQ(CrossTapped(image, guide, 13, 4, threads),
              TestPlane::Generate(33, 27, [&](int x, int y) {
                return outside(x, y, 26) ? image.At(x, y) : WindowMean(image, guide, x, y, 6);
              }));
  }
  // Level 1 and a window larger than the picture both come down to a plain copy.
  EXPECT_EQ(CrossTapped(image, {}, 9, 1, 2), image);
  EXPECT_EQ(CrossTapped(image, {}, 999, 4, 2), image);
}

TEST(CrossTap, KeepsAnEdgeAndNeedsNoThread) {
  const TestPlane noisy = NoisyHalves(96), result = CrossTapped(noisy, {}, 9, 3, 1);
  EXPECT_LT(NoiseLeft(result), 0.7);
  EXPECT_GT(Step(result), 115);
  // With no thread able to start, the work has to be done all the same and with the same result.
  const ScopedFault fault(Fault::kThreadStart, 0);
  EXPECT_EQ(CrossTapped(noisy, {}, 9, 3, 4), result);
}

TEST(WindowFilters, MappedInteriorAndBordersCoverThePicture) {
  const TestPlane image = Scene(21, 17);
  const MappedWindowFilter filter{{2, 2}, 0.25f, kWeights, kInverting};
  TestPlane result(21, 17, 1);
  // Borders and interior are separate calls that must meet without a gap, as the fill of 1 would
  // show through. The region reaches beyond the picture on every side and has to be cut to it.
  vdWindowRangeFilterLutBorders(image, result, {-5, -5, 99, 99}, filter);
  vdWindowRangeFilterLut(image, result, {-5, -5, 99, 99}, filter);
  EXPECT_EQ(
      result, TestPlane::Generate(21, 17, [&](int x, int y) {
        const bool border = x < 2 || x >= 19 || y < 2 || y >= 15;
        // A quarter of the mapped mean and three quarters of the pixel: a flat 100 gives (300 +
        // 155) / 4, cut to 113. In the border of two pixels the pixel's own weight is 128 higher.
        return (3 * image.At(x, y) + 255 - WindowMean(image, image, x, y, 2, border ? 128 : 0)) / 4;
      }));
}

TEST(WindowFilters, WordsMayDifferByMoreThanTheTable) {
  const TestPlane image = Scene(15, 13);
  // Negated bytes have the same differences apart from the sign, and division truncates toward
  // zero, so the result is the byte mean with its sign turned.
  auto words =
      TestPlaneOf<int32_t>::Generate(15, 13, [&](int x, int y) { return -image.At(x, y); });
  TestPlaneOf<int32_t> result(15, 13, 1);
  vdWindowRangeFilter32_impl(words, result, {0, 12}, {2, 2}, kWeights);
  EXPECT_EQ(result, TestPlaneOf<int32_t>::Generate(15, 13, [&](int x, int y) {
              // The rows passed in include the last one. Untouched are three columns at the left
              // and two at the right, and likewise three rows at the top and two at the bottom.
              return x < 3 || x > 12 || y < 3 || y > 10 ? 1 : -WindowMean(image, image, x, y, 2);
            }));
  // Every neighbour is now about 2^31 away, far outside the table. None may count, so the pixel
  // keeps its own value.
  words.At(7, 7) = INT32_MIN;
  vdWindowRangeFilter32_impl(words, result, {0, 99}, {2, 2}, kWeights);
  EXPECT_EQ(result.At(7, 7), INT32_MIN);
}

TEST(WindowFilters, BrightGuidesSmoothMore) {
  const HeapPtr<BrightnessTents> tents = vdBuildBrightnessTentTableLocal();
  // At brightness 255 a difference of 25 has half the full weight.
  EXPECT_NEAR((*tents)[255][-25], 0.5, 1e-6);
  const TestPlane noisy = NoisyHalves(96);
  // Starts as a copy, so pixels that the filter leaves out hold the noisy input and not an
  // arbitrary fill.
  TestPlane result = noisy;
  // A guide of 4 must leave at least 95% of the noise, one of 255 less than 40% while the edge
  // stays.
  vdBrightnessRangeFilter_impl(noisy, result, TestPlane(96, 96, 4), {0, 95}, {2, 2}, *tents);
  EXPECT_GT(NoiseLeft(result), 0.95);
  vdBrightnessRangeFilter_impl(noisy, result, TestPlane(96, 96, 255), {0, 95}, {2, 2}, *tents);
  EXPECT_LT(NoiseLeft(result), 0.4);
  EXPECT_GT(Step(result), 115);
}

TEST(CurveSharpen, PushesAPointAwayFromItsNeighbours) {
  const LogRecorder log;
  // All eight taps of the point are 10 below it, where the three curves are 60, 207 and 347.
  const std::tuple<SharpenReach, float, double> cases[] = {
      {SharpenReach::kCoarse, 4, 0.8 * 60 + 0.2 * 207},
      {SharpenReach::kMedium, 4, 0.1 * 60 + 0.9 * 207},
      {SharpenReach::kMedium, 8, 0.7 * 207 + 0.3 * 347},
      {SharpenReach::kFine, 4, 0.3 * 207 + 0.7 * 347}};
  TestPlane image(11, 11, 100);
  // The second bright point lies in the border, which is copied. Points (2, 1) and (4, 2) have it
  // among their taps and are also expected unchanged, so the top three rows are left alone.
  image.At(5, 5) = image.At(2, 0) = 110;
  for (const auto& [reach, strength, curve] : cases) {
    for (const int threads : {1, 4}) {
      // For the first case the curve is 89.4, times 4 cut to 357. The point has eight taps, and
      // -2856 >> 8 rounds down to -12, so 110 becomes 122.
      const int gain = int(curve * strength);
      TestPlane result(11, 11), expected = image;
      expected.At(5, 5) = uint8_t(110 - (-8 * gain >> 8));
      // These are the eight pixels that have the point among their own taps: its four direct
      // neighbours and the diagonals two away. Each sees a single tap 10 above it and moves the
      // other way, to 99 for a gain of 357.
      for (const int d : {-1, 1}) {
        expected.At(5 + d, 5) = expected.At(5, 5 + d) = expected.At(3, 5 + 2 * d) =
            expected.At(7, 5 + 2 * d) = uint8_t(100 - (gain >> 8));
      }
      vdBilSharpen(image, result, strength, reach, threads);
      EXPECT_EQ(result, expected);
    }
  }
  // One message for each of the four cases on each of two thread counts.
  EXPECT_EQ(log.Count("Marvind: bil sharp"), 8);
}

TEST(PrintLanes, PadsEachToTwoDigits) {
  char text[64] = {};
  FILE* const stream = fmemopen(text, sizeof text, "w");
  // Two digits is the least width, not a limit: 300 is printed whole.
  const uint16_t lanes[] = {1, 20, 300, 4, 5, 6, 7, 8};
  print_uint16x8(stream, "v", lanes);
  // Closing the stream flushes it, so the text must not be read before this.
  fclose(stream);
  EXPECT_STREQ(text, "v = 01 20 300 04 05 06 07 08 \n");
}

// The whole picture is the region, with gain 1.5 and radius 3 both ways; tests then change the
// fields they need. The filter refers to the source, the destination and the mask, so these have
// to outlive it.
PatternFilter FilterOf(const TestPlane& source, TestPlane& destination, ConstPlane mask,
                       int step = 1) {
  return {source,     destination,  {0, 0, source.width(), source.height()},
          1.5f,       {3, 3, step}, kWeights,
          kInverting, mask,         true};
}

// The shares that a mask byte gives: of the gain for the filtered value, and of the mapped value.
std::pair<float, float> SharesOf(int byte) {
  const float share = float(byte) / 254;
  // The filtered share jumps between bytes 11 and 12, from 0.043 to 0.083, and reaches its cap of
  // 0.5 at 73. The mapped share has no such step and is full from 127.
  const float filtered = byte > 11 ? std::min(1.75f * share, 0.5f) : share;
  return {filtered, std::min(2 * share, 1.0f)};
}

TEST(PatternFilter, WithoutJitterIsTheWindowMeanByTheMask) {
  // Each byte covers 10 by 10 pixels. The values lie on both sides of the jump at 12 and include
  // 0, which leaves the output unwritten.
  const TestPlane image = Scene(30, 20), mask = TestPlane::FromRows({{0, 11, 72}, {12, 127, 255}});
  TestPlane result(30, 20, 1);
  ASSERT_TRUE(vdMaskedPatternFilter(FilterOf(image, result, mask), 3));
  EXPECT_EQ(result, TestPlane::Generate(30, 20, [&](int x, int y) {
              const int byte = mask.At(x / 10, y / 10);
              if (byte == 0 || x == 29 || y == 19) return 1;
              const auto [filtered, mapped] = SharesOf(byte);
              const float gain = filtered * 1.5f;
              const float v =
                  gain * float(WindowMean(image, image, x, y, 3)) + (1 - gain) * image.At(x, y);
              // The map needs an index, so the blended value is truncated for it, while the
              // unmapped part keeps its fraction until the last cast.
              return int(v * (1 - mapped) + float(255 - int(v)) * mapped);
            }));
}

TEST(PatternFilter, TheMaskByteSetsTheMappedShare) {
  // Without gain a flat 100 stays 100, and the inverting map gives 155: the result is 100 + 55 t,
  // truncated, with t = min(2 byte / 254, 1) for the masked filter and min(2 byte / 200, 1) for
  // the two-row one. A larger t would push the pixel past the map's own value.
  const struct {
    int byte, masked, two_row;
  } kCases[] = {{0, 7, 7},       {1, 100, 100},   {11, 104, 106},  {12, 105, 106}, {72, 131, 139},
                {100, 143, 155}, {127, 155, 155}, {128, 155, 155}, {255, 155, 155}};
  const TestPlane flat(4, 4, 100);
  for (const auto& c : kCases) {
    for (const bool two_row : {false, true}) {
      TestPlane result(4, 4, 7);
      const TestPlane mask(1, 1, uint8_t(c.byte));
      PatternFilter filter = FilterOf(flat, result, mask);
      filter.gain = 0;
      ASSERT_TRUE(two_row ? vdPatternRangeFilter(filter) : vdMaskedPatternFilter(filter, 1));
      // Pixel (1, 1) is read because the last row and column are not written. Byte 0 leaves the
      // fill of 7.
      EXPECT_EQ(result.At(1, 1), two_row ? c.two_row : c.masked) << c.byte << " " << two_row;
    }
  }
}

TEST(PatternFilter, CoversTheRegionWithWindowsOfAnyShape) {
  // All of the map turns a flat 100 into 155 wherever a pixel is filtered: all of the region but
  // the picture's last row and column.
  const struct {
    TapWindow window;
    Region region;
  } kCases[] = {{{3, 3}, {0, 0, 24, 16}},
                {{1, 5}, {0, 0, 24, 16}},
                {{5, 1}, {0, 0, 24, 16}},
                {{3, 3, 2}, {0, 0, 24, 16}},
                {{3, 3}, {5, 2, 20, 14}}};
  const TestPlane flat(24, 16, 100), mask(1, 1, 127);
  for (const auto& [window, region] : kCases) {
    for (const bool two_row : {false, true}) {
      TestPlane result(24, 16, 7);
      PatternFilter filter = FilterOf(flat, result, mask);
      filter.region = region;
      filter.gain = 0;
      filter.window = window;
      ASSERT_TRUE(two_row ? vdPatternRangeFilter(filter) : vdMaskedPatternFilter(filter, 2));
      EXPECT_EQ(result, TestPlane::Generate(24, 16,
                                            [&](int x, int y) {
                                              // The region's ends are exclusive: {5, 2, 20, 14}
                                              // covers columns 5 to 19 and rows 2 to 13.
                                              const bool inside =
                                                  x >= region.x0 && x < std::min(region.x1, 23) &&
                                                  y >= region.y0 && y < std::min(region.y1, 15);
                                              return inside ? 155 : 7;
                                            }))
          << window.radius_y << " " << window.radius_x << " " << window.step << " " << region.x0
          << " " << two_row;
    }
  }
}

TEST(PatternFilter, LowersNoiseAndKeepsAnEdgeOnAnyThreads) {
  const TestPlane noisy = NoisyHalves(96), mask(5, 7, 127);  // all mapped
  std::vector<TestPlane> results(4, noisy);
  for (int i = 0; i < 4; ++i) {
    PatternFilter filter = FilterOf(noisy, results[i], mask, 2);
    // Run 0 keeps the neighbours in place. Runs 1 and 2 do not and differ only in their threads,
    // one and four, so they must agree. Run 3 is the two-row filter.
    filter.keep_neighbours = i == 0;
    ASSERT_TRUE(i == 3 ? vdPatternRangeFilter(filter)
                       : vdMaskedPatternFilter(filter, 1 + i / 2 * 3));
    // Run 0 has to come first, as the later ones are held to 0.9 of its remaining noise.
    EXPECT_LT(NoiseLeft(results[i]), i == 0 ? 0.6 : 0.9 * NoiseLeft(results[0]));
  }
  EXPECT_LT(Step(results[0]), -115);  // inverted by the map
  EXPECT_EQ(results[1], results[2]);

  const ScopedFault fault(Fault::kAllocation, 0);
  // An allocation that fails is reported as false.
  EXPECT_FALSE(vdMaskedPatternFilter(FilterOf(noisy, results[0], mask), 1));
}

TEST(PatternFilter, TheFactorMapScalesTheMaskByItsRow) {
  // Without gain the inverting map shows the row's share: the pixel moves twice that part of the
  // way from its level to 255 less it, and never further. On black the result is 510 times the
  // share; on a flat 100 a share of 1 takes all of the map, 155, and twice it would give 210.
  const TestPlaneOf<float> factors(FactorMap::kColumns, FactorMap::kRows, 0.5f);
  // Level, row, mask byte and the scale expected for them. Bytes 12 and 13 are paired on rows 130
  // and 215, where the scale changes between them: 0.5 to 1.75 and 0.75 to 1.
  const std::tuple<int, float, int, double> cases[] = {
      {0, 100, 12, 0},    {0, 130, 12, 0.5},  {0, 130, 13, 1.75}, {0, -140, 12, 1.75},
      {0, 210, 254, 0.5}, {0, 215, 12, 0.75}, {0, 215, 13, 1},    {0, 300, 12, 0.5},
      {0, 321, 50, 0},    {100, 215, 254, 1}};
  for (const auto& [level, row, byte, scale] : cases) {
    // A single pixel is enough here: unlike the two filters above, this one also writes the last
    // row and column.
    const TestPlane flat(1, 1, uint8_t(level)), mask(1, 1, uint8_t(byte));
    TestPlane result = flat;
    PatternFilter filter = FilterOf(flat, result, mask);
    filter.gain = 0;
    ASSERT_TRUE(
        vdWeightedPatternRangeFilter_impl(filter, {factors, {0, 0, row, 320}, {0, 0, 0, 1}}));
    // The factor of 0.5 goes into the share. For row 130 and byte 13 it is 13 / 127 * 1.75 =
    // 0.179, which lifts black to about 46.
    const double mapped = std::min(2 * 0.5 * byte / 127 * scale, 1.0);
    EXPECT_NEAR(result.At(0, 0), level + (255 - 2 * level) * mapped, 1) << row << " " << byte;
  }
}

}  // namespace
}  // namespace vxcam::superphoto
