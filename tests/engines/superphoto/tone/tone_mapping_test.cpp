/*
 * Covers the curves applied to whole frames: the illumination tables and their use on luma and
 * chroma, the sigmoid, the knee and the luma stretch. Frame bundles three planes and returns a
 * mapped copy, so one source can be run at several settings and compared. Expected values come
 * from formulas or small worked examples, with tolerances where the code rounds. Several tests
 * also vary the thread count or memory layout, which must not alter the result.
 */
#include <cmath>
#include "engines/superphoto/tone/global_curves.h"
#include "engines/superphoto/tone/illumination.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

// Chroma planes are 1/block of the luma size, rounded down. v takes its size from u, so u must
// stay declared before it.
struct Frame {
  Frame(const TestPlane& y, int cb = 128, int cr = 128, int block = 2)
      : luma(y), u(y.width() / block, y.height() / block, cb), v(u.width(), u.height(), cr) {}

  Frame Illuminated(int level, int saturation = 0, float gain = 0, int threads = 1) const {
    Frame out = *this;
    vdApplyIlluminationMapping(out.luma, out.u, out.v, level, saturation, threads, gain,
                               WhitePoint::kNone);
    return out;
  }
  bool operator==(const Frame&) const = default;

  TestPlane luma, u, v;
};

// Flat 16 x 16 tiles at levels 0 ... 63.
TestPlane DarkTiles() {
  return TestPlane::Generate(1024, 16, [](int x, int) { return x / 16; });
}

TEST(Maptable, PassesThroughItsAnchorsAtFullLevelAndIsTheIdentityAtZero) {
  // Levels 0 to 99 are equally filled and nothing lies above them.
  Histogram histogram{};
  std::fill_n(histogram.begin(), 100, 10);
  const Lut full = getHDRilluminationMaptable(10, WhitePoint::kNone, histogram);
  for (const auto& [in, out] : {std::pair(10, 15), {30, 46}, {50, 76}, {75, 115}, {99, 153}})
    EXPECT_NEAR(full[in], out, 1);

  for (const WhitePoint white :
       {WhitePoint::kNone, WhitePoint::kPercentile, WhitePoint::kBestTrade, WhitePoint::kLowest}) {
    const Lut none = getHDRilluminationMaptable(0, white, histogram);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(none[i], i);
    // Levels -1 and 11 lie just outside the 0 to 10 used elsewhere, and the empty histogram has no
    // percentile to find; the table must still never fall.
    for (int level = -1; level <= 11; ++level) {
      EXPECT_TRUE(std::ranges::is_sorted(getHDRilluminationMaptable(level, white, histogram)));
      EXPECT_TRUE(std::ranges::is_sorted(getHDRilluminationMaptable(level, white, {})));
    }
  }
  // With a white point the same level lifts further: 50 goes to about 129 here and to about 76
  // without one.
  EXPECT_NEAR(getHDRilluminationMaptable(10, WhitePoint::kPercentile, histogram)[50], 129, 1);
  EXPECT_NEAR(getHDRilluminationMaptable(10, WhitePoint::kLowest, histogram)[20], 100, 1);
}

TEST(Maptable, TheBestWhitePointClipsAFewHighlightsOnlyAtAHighLevel) {
  Histogram histogram{};
  histogram[60] = 1000;
  histogram[200] = 400;
  // At level 0 the white point sits just above the highest used level. At level 10 it drops to
  // just above 60, giving up 400 of 1400 samples. An empty histogram returns the last argument.
  EXPECT_EQ(BestWhitePoint(histogram, 0, 7), 201);
  EXPECT_EQ(BestWhitePoint(histogram, 10, 7), 61);
  EXPECT_EQ(BestWhitePoint({}, 10, 7), 7);
}

TEST(Maptable, TheBayerFormStretchesAndLiftsTenBits) {
  auto mosaic = test::TestPlaneOf<uint16_t>::Generate(4096, 1, [](int x, int) { return x / 16; });
  const BayerMaptable none = getMaptable2Bayer(0, mosaic);
  // At level 0 the table is not quite the identity: each entry is one higher, held at 1023.
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(none[i], std::min(i + 1, 1023));
  EXPECT_NEAR(getMaptable2Bayer(10, mosaic)[128], 517, 2);
  mosaic.At(4080, 0) = 65535;  // white: no stretch
  // 65535 is far beyond ten bits and has to count as the top level, not as an index. Entry 127
  // then rises about 2.4 times, while entry 128 rose about 4 times before.
  EXPECT_NEAR(getMaptable2Bayer(10, mosaic)[127], 306, 2);
}

TEST(Illumination, BrightensADarkFrameByItsLevelAndKeepsItNeutral) {
  for (const int block : {2, 4}) {
    const Frame dark(DarkTiles(), 128, 128, block);
    EXPECT_EQ(dark.Illuminated(0).luma, dark.luma);
    // The tiles average 31.5 before the mapping. They are 16 wide, so even with blocks of 4 a
    // chroma sample never straddles two levels.
    EXPECT_NEAR(test::Mean(dark.Illuminated(5).luma), 56, 6);
    const Frame bright = dark.Illuminated(10);
    EXPECT_NEAR(test::Mean(bright.luma), 75, 6);
    EXPECT_LE(test::MaxDifference(bright.u, dark.u), 1);
    EXPECT_EQ(bright.v, dark.v);
  }
}

TEST(Illumination, AddsSaturationButRestrainsItInLiftedShadows) {
  const Frame red(TestPlane(2, 2, 100), 128, 168);
  EXPECT_EQ(red.Illuminated(0).v.At(0, 0), 168);
  // 168 is 40 above neutral, and full saturation makes that 40 * 1.1 = 44.
  EXPECT_EQ(red.Illuminated(0, 10).v.At(0, 0), 172);
  EXPECT_EQ(red.Illuminated(0, 0, 22).v.At(0, 0), 130);          // 1.1 / 22 of it
  // At this gain the restraint is 1.1 / 8.33 = 0.13. Its mean with 1 is 0.57, and 0.57 * 40 is
  // about 23 above 128.
  EXPECT_EQ(red.Illuminated(0, 0, 100 / 12.f).v.At(0, 0), 151);  // halfway through the fade

  // Level 7 is lifted as much as level 40, about 2.4 times, but keeps its chroma.
  const Frame tinted = Frame(DarkTiles(), 128, 132).Illuminated(10);
  EXPECT_NEAR(tinted.v.At(7 * 8, 0), 132, 1);
  // Chroma is half as wide as luma, so a tile spans 8 columns. The tint of 4 times 2.4 is 9.6,
  // which gives 138.
  EXPECT_NEAR(tinted.v.At(40 * 8, 0), 138, 1);
}

TEST(Illumination, AnyColoursAndSizesGiveTheSameBytesOnAnyThreads) {
  // A 1 x 1 frame has empty chroma planes, and 35 x 35 has a last row and column without chroma of
  // their own.
  for (const auto& [width, height] : {std::pair(1, 1), {35, 35}, {642, 22}}) {
    Frame frame(test::RandomPlane(width, height, 1));
    frame.u = test::RandomPlane(width / 2, height / 2, 2);
    frame.v = test::RandomPlane(width / 2, height / 2, 3);
    EXPECT_EQ(frame.Illuminated(7, 10, 3, 1), frame.Illuminated(7, 10, 3, 3));
  }
}

TEST(Sigmoid, FollowsTheNormalisedLogisticAfterTheGamma) {
  const auto ramp = TestPlane::Generate(256, 2, [](int x, int) { return x; });
  // Levels -3 and 12 give the end widths 0.5 and 0.1, and level 5 gives their geometric mean,
  // 0.224.
  for (const auto& [gamma, level, width] :
       {std::tuple(1.0, -3, 0.5), {0.5, 5, 0.224}, {1, 12, 0.1}}) {
    for (const CurveTarget target : {CurveTarget::kLuma, CurveTarget::kRgb}) {
      Frame frame(ramp);
      vdApplySigmoidCurve(frame.luma, frame.u, frame.v, gamma, level, target, 1);
      const auto logistic = [k = width](double x) { return 1 / (1 + std::exp((0.5 - x) / k)); };
      for (int x = 0; x < 256; ++x) {
        const double y = logistic(std::pow(x / 255.0, gamma));
        // Subtracting logistic(0) and dividing by the span pins black to 0 and white to 255.
        EXPECT_NEAR(frame.luma.At(x, 1), 255 * (y - logistic(0)) / (logistic(1) - logistic(0)),
                    3.5);
      }
      EXPECT_EQ(frame.v, TestPlane(128, 1, 128));
    }
  }
}

TEST(Sigmoid, BothLayoutsAgreeAndPureRedStaysRed) {
  for (const CurveTarget target : {CurveTarget::kLuma, CurveTarget::kRgb}) {
    TestPlane packed = test::RandomPlane(10, 12, 4);
    // Luma 78 with chroma 84 and 255 is pure red, and the one chroma pair covers this 2 x 2 block.
    FillPlane(packed.view().Crop({0, 0, 2, 2}), 78);
    packed.At(0, 8) = 84;
    packed.At(1, 8) = 255;
    // The lambda reads packed afresh at each call: first for the planar input, later for the
    // result of the in-place semi-planar call.
    const auto split = [&] {
      Frame frame{TestPlane(packed.view().Crop({0, 0, 10, 8}))};
      frame.u = TestPlane::Generate(5, 4, [&](int x, int y) { return packed.At(2 * x, 8 + y); });
      frame.v =
          TestPlane::Generate(5, 4, [&](int x, int y) { return packed.At(2 * x + 1, 8 + y); });
      return frame;
    };
    Frame planar = split();
    vdApplySigmoidCurve(planar.luma, planar.u, planar.v, 1, 10, target, 1);
    vdApplySigmoidCurveSemiPlanar(packed.data(), 10, 8, 1, 10, target, 3);
    EXPECT_EQ(split(), planar);
    EXPECT_EQ(planar.v.At(0, 0), 255);
    // In RGB, red sits at the ends of the curve and stays put. The luma curve takes 78 / 255 =
    // 0.31 to 0.12, or 31.
    EXPECT_NEAR(planar.luma.At(1, 1), target == CurveTarget::kRgb ? 77 : 31, 1);
  }
}

TEST(Knee, HasTwoSlopesAndTakesItsChromaFromTheSource) {
  const uint8_t source_chroma[] = {133, 128, 128, 128};
  // The row of 9s is where the chroma goes, right behind the two luma rows, and no 9 may survive
  // because the input chroma is source_chroma.
  auto frame = TestPlane::FromRows({{24, 0, 48, 88}, {0, 0, 128, 255}, {9, 9, 9, 9}});
  vdApplyKneeCurve(frame.view().Crop({0, 0, 4, 2}), source_chroma, 2, 96, 2);
  // Levels up to 48 are multiplied by 4; above that the slope is 0.8, so 88 gives 192 + 32 = 224,
  // and 128 reaches 256, cut to 255.
  EXPECT_EQ(frame,
            TestPlane::FromRows({{96, 0, 192, 224}, {0, 0, 255, 255}, {149, 128, 128, 127}}));
  // These calls have no expected output; they only have to finish with parameters that would break
  // a division or a conversion.
  for (const double odd : {0.0, 255.0, double{NAN}})
    vdApplyKneeCurve(frame.view().Crop({0, 0, 4, 2}), &frame.At(0, 2), odd, odd, 1);
}

TEST(LumaStretch, SpreadsThePercentilesOverWhatTheFrameMayReach) {
  // The dark frame is not pulled up to white, and the bright one is not pulled down to black.
  const struct {
    int low, high, new_low, new_high;
  } cases[] = {{10, 245, 1, 255}, {10, 100, 1, 90}, {200, 245, 220, 255}};
  for (const auto& [low, high, new_low, new_high] : cases) {
    auto plane = TestPlane::Generate(17, 3, [&](int x, int) { return x < 8 ? low : high; });
    vdStretchLumaRange(plane, 0.1f, 0.9f, 2);
    EXPECT_EQ(plane.At(0, 1), new_low);
    EXPECT_EQ(plane.At(15, 1), new_high);
    // Column 16 and row 2 have no partner for a 2 x 2 block and keep their old values.
    EXPECT_EQ(plane.At(16, 1), high);
    EXPECT_EQ(plane.At(0, 2), low);
  }
}

}  // namespace
}  // namespace vxcam::superphoto
