/*
 * Checks the path from frame statistics to the tables that turn sums over several frames into
 * output bytes. Ramps and flat planes have known percentiles, so low, high, gain and chroma
 * offsets can be computed by hand and then sought in the finished tables. The last tests cover the
 * gamma table and the brightness target, which rest on the mean of the luma.
 */
#include "engines/superphoto/tone/merge_curves.h"

#include <cmath>
#include "engines/superphoto/tone/statistics.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

// Each row one level, from `low` up to `high`.
TestPlane Ramp(int low, int high) {
  // The height is the number of levels, so each level has the same weight and the mean is the
  // middle of the range.
  return TestPlane::Generate(64, high - low + 1, [=](int, int y) { return low + y; });
}

TEST(ToneStatistics, SampleThePlaneAsOneLongRow) {
  // Samples 0, 1, 32, 33 and 64, whose neighbour would lie outside.
  const auto indices = TestPlane::Generate(13, 5, [](int x, int y) { return 13 * y + x; });
  const LumaStatistics luma = vdGetLumaStatistics(indices, 0.75f);
  // The five samples sum to 130, so the mean is 26. High is the second from the top and low the
  // second from the bottom.
  EXPECT_EQ(std::tuple(luma.mean, luma.high, luma.low), std::tuple(26, 33, 1));
  // The samples lie 128, 127, 96, 95 and 64 away from 128, and 96 is the middle one.
  EXPECT_EQ(vdGetInterleavedChromaRange(indices, 0.5f), 128 - 32);

  const test::TestPlaneOf<int32_t> sums(9, 9, 3 * 104), weights(9, 9, 3), none(9, 9, 0);
  const RatioStatistics ratio = vdGetRatioStatistics({sums, weights});
  EXPECT_EQ(std::pair(ratio.mean, ratio.high), std::pair(100, 100));
  EXPECT_EQ(vdGetChromaRatioRange({sums, weights}, {sums, weights}), 23);
  // Weights of zero leave no ratio to take, and the range is then expected to be 255.
  EXPECT_EQ(vdGetChromaRatioRange({sums, weights}, {sums, none}), 255);
}

TEST(MergeCurves, GainFollowsTheLumaRangeTheChromaRoomAndTheLevel) {
  const struct {
    int high, u, level, saturation;
    int low;
    float luma_gain, chroma_gain;
  } cases[] = {
      {105, 138, 11, 0, 20, 3, 3},   {105, 138, 11, 5, 20, 3, 3.9f}, {105, 138, 6, 0, 12, 2, 2},
      {105, 138, 0, 10, 0, 1, 1.6f}, {105, 1, 11, 0, 20, 1, 1},      {50, 138, 99, 0, 20, 4, 4},
  };
  for (const auto& [high, u, level, saturation, low, luma_gain, chroma_gain] : cases) {
    // Levels 20 to 105 span 85, so the full gain is 255 / 85 = 3; the span of 30 would allow 8.5
    // but ends at 4. A u of 1 lies 127 from neutral and leaves no room, so both gains drop to 1.
    // Saturation 5 multiplies the chroma gain by 1.3, and 10 by 1.6.
    const CurveStatistics curve = vdComputeCurveStatistics(
        {0, level, saturation}, Ramp(20, high), TestPlane(64, 64, u), TestPlane(64, 64, 128));
    EXPECT_EQ(std::tuple(curve.low, curve.high, curve.gamma), std::tuple(low, high, 1));
    EXPECT_FLOAT_EQ(curve.luma_gain, luma_gain);
    EXPECT_FLOAT_EQ(curve.chroma_gain, chroma_gain);
  }
}

TEST(MergeCurves, MapSumsAndRemoveTheCastOfDarkFrames) {
  const TestPlane u(64, 64, 138), v(64, 64, 126);
  // The gain is 3, so the offsets are -30, limited to -15, and 6. The tables apply them twice.
  const struct {
    int low, percent, u_shift, v_shift;
  } cases[] = {{10, 0, 0, 0}, {10, 100, -30, 12}, {38, 100, -14, 6}, {60, 100, 0, 0}};
  for (const auto& [low, percent, u_shift, v_shift] : cases) {
    const MergeCurves curves =
        vdBuildMergeCurves({0, 11, 0}, percent, Ramp(low, low + 85), u, v, 4).value();
    // Four frames of up to 255 sum to at most 1020, and zero needs an entry too.
    ASSERT_EQ(curves.y.size(), 1021);
    for (int sum = 0; sum <= 1020; ++sum) {
      EXPECT_NEAR(curves.y[sum], std::clamp(3 * (sum / 4.0 - low), 0.0, 255.0), 1);
      // Neutral chroma is 4 * 128 = 512. The division truncates toward zero before the gain
      // applies, so sums 509 to 515 all give 128 when there is no shift.
      EXPECT_EQ(curves.u[sum], std::clamp(128 + 3 * ((sum - 512) / 4) + u_shift, 0, 255));
      EXPECT_EQ(curves.v[sum], std::clamp(128 + 3 * ((sum - 512) / 4) + v_shift, 0, 255));
    }
  }
}

TEST(MergeCurves, SurviveFlatFramesNarrowChromaAndLackOfMemory) {
  const TestPlane narrow(60, 64, 128);
  for (const int level : {0, 40, 255}) {
    const auto curves =
        vdBuildMergeCurves({15, 10, 10}, 50, TestPlane(33, 1, level), narrow, narrow, 1);
    EXPECT_EQ(curves.value().statistics.gamma, level == 255 ? 0.25f : 1);
  }
  // A sum over no frames has no tables.
  EXPECT_FALSE(vdBuildMergeCurves({}, 0, narrow, narrow, narrow, 0));
  // A failure at any of these allocations must give no curves at all, not a partial set.
  for (int nth = 0; nth < 3; ++nth) {
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    EXPECT_FALSE(vdBuildMergeCurves({}, 0, narrow, narrow, narrow, 5));
  }
}

TEST(GammaCurve, LiftsADarkMean) {
  // The mean, 64, needs a gamma of 0.5, which is also the lowest that the range allows.
  const auto luma = TestPlane::Generate(64, 40, [](int, int y) { return y < 10 ? 255 : y % 2; });
  const HeapArray<uint8_t> table = vdBuildGammaCurve(10, 10, luma, 2);
  ASSERT_EQ(table.size(), 511);
  // Two frames sum to at most 510, hence 511 entries, and a gamma of 0.5 is a square root.
  for (int sum = 0; sum <= 510; ++sum) EXPECT_NEAR(table[sum], 255 * std::sqrt(sum / 510.0), 1.3);
}

TEST(ToneTarget, MovesFromAFixedBrightnessToTheFramesOwn) {
  const TestPlane luma = Ramp(20, 105), gray(64, 8, 128), vivid(64, 8, 1);
  const struct {
    int strength, level;
    ConstPlane chroma;
    float gain, target;
  } cases[] = {
      {0, 7, gray, 3, 192}, {10, 7, gray, 3, 165}, {10, 4, gray, 2, 156}, {10, 7, vivid, 1, 75}};
  for (const auto& [strength, level, chroma, gain, target] : cases) {
    const ToneTarget tone = vdComputeToneTarget(strength, level, luma, chroma);
    // The ramp's mean is 62.5, reported as 62.
    EXPECT_EQ(std::tuple(tone.mean, tone.gain, tone.target), std::tuple(62, gain, target));
  }
}

}  // namespace
}  // namespace vxcam::superphoto
