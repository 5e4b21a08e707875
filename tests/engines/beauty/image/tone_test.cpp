// Histograms, tone curves and the kernels that apply tables.
#include <climits>

#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/tone_curves.h"
#include "engines/beauty/image/tone_rows.h"
#include "engines/beauty/image/weighted_lut.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

TEST(Histogram, LumaLevels) {
  for (const GT_FMT format : kYccFormats) {
    // Within the rectangle: 4 pixels of 200 and 96 of 50.
    const TestImage image(format, 14, 12, [](int x, int y) {
      // Pixels left of and above the rectangle are 255, so reading even one column or row too
      // early would change the levels found.
      return Ycc{uint8_t(x < 3 || y < 1 ? 255 : y == 1 && x < 7 ? 200 : 50), 9, 240};
    });
    const FbRect rect = {3, 1, 10, 10};
    int level = -1;
    EXPECT_EQ(FbHistogramTopLevel(image, rect, &level), kFbOk);
    // The expected top level is one below the brightest level present, 200.
    EXPECT_EQ(level, 199);
    // With 100 pixels, percentages are counts. The 96 pixels of 50 satisfy 96, giving the level
    // just above, 51; 97 needs the pixels of 200 and gives 201. A share that is never reached,
    // 101, ends at 255.
    for (const auto& [percent, expected] : {std::pair{0, 0}, {96, 51}, {97, 201}, {101, 255}}) {
      EXPECT_EQ(FbLumaPercentile(image, rect, percent, &level), kFbOk);
      EXPECT_EQ(level, expected);
    }
    EXPECT_EQ(FbLumaPercentile(image, {5, 0, 10, 1}, 4, &level), kFbBadArgument);
  }
  int level;
  EXPECT_EQ(FbHistogramTopLevel(TestImage(kFbFormatRgb, 2, 2), {0, 0, 2, 2}, &level),
            kFbUnsupported);
}

TEST(Histogram, LevelsAndStretch) {
  HistogramLevels levels;
  ASSERT_EQ(FbHistogramLevels(TestPlane(1, 1, 200), 307, 100352, &levels), kFbOk);
  // For a single level, low lands one above it and high one below it. Low can thus exceed high,
  // and users of these levels must allow for that.
  EXPECT_EQ(std::tuple(levels.low, levels.high, levels.median), std::tuple(201, 199, 201));
  EXPECT_EQ(FbHistogramLevels(TestPlane(1, 1), 0, 102401, &levels), kFbBadArgument);

  TestPlane plane = TestPlane::FromRows({{10, 20}, {39, 40}}), flat(3, 2, 77);
  FbStretchGray(plane, 100);
  FbStretchGray(flat, 100);
  // The range 10 to 40 is spread over 0 to 100 with fractions dropped: 20 gives 10 * 100 / 30 = 33
  // and 39 gives 96, not 97.
  EXPECT_EQ(plane, TestPlane::FromRows({{0, 33}, {96, 100}}));
  // A flat plane has no range to divide by, and is expected to become 0 throughout.
  EXPECT_EQ(flat, TestPlane(3, 2, 0));
}

TEST(ToneCurves, FollowTheFaceMedian) {
  struct Case {
    uint8_t face;
    int strong_64, mild_64, dark, white, face_dark, face_white;
    bool clipped;
  };
  TestPlane picture = TestPlane::FromRows({{63, 201}});
  // Faces of 89 and 90 sit on either side of a jump: the strong curve lifts level 64 to 77 for one
  // and to 90 for the other. At 230 both curves leave 64 as it is, and nothing is clipped.
  for (const Case& c : {Case{89, 77, 72, 72, 204, 87, 179, true},
                        {90, 90, 81, 81, 208, 96, 183, true},
                        {137, 78, 73, 73, 204, 88, 179, true},
                        {230, 64, 64, 64, 229, 79, 229, false}}) {
    // A face of one level has that level as its median, so each case sets the median directly.
    TestPlane face(2, 2, c.face);
    ToneCurves t;
    ASSERT_EQ(FbToneCurvesFromHistogram(GrayImage(picture), GrayImage(face), &t), kFbOk);
    EXPECT_EQ(
        std::tuple(int{t.strong[64]}, int{t.mild[64]}, t.dark, t.white, t.face_dark, t.face_white,
                   t.clipped),
        std::tuple(c.strong_64, c.mild_64, c.dark, c.white, c.face_dark, c.face_white, c.clipped));
    // A curve that never falls keeps the order of tones, and one that ends at 255 keeps white
    // white.
    EXPECT_TRUE(std::ranges::is_sorted(t.strong) && t.strong[255] == 255);
  }
  ToneCurves curves;
  EXPECT_EQ(FbToneCurvesFromHistogram(GrayImage(picture), {}, &curves), kFbBadArgument);
}

class ToneRowsTest : public testing::Test {
 protected:
  ToneRowsTest() {
    // Doubles each level up to 255, stored with 8 fraction bits.
    for (int v = 0; v < 256; ++v) curve_[v] = std::min(2 * v, 255) << 8;
    for (int sum = 0; sum < kChannelSums; ++sum) {
      // 1024 stands for a factor of one. Red grows with the channel sum, green stays and blue
      // shrinks, so mixing up the tables or the index changes the result.
      factors_[0][sum] = 1024 + sum, factors_[1][sum] = 1024, factors_[2][sum] = 1024 - sum;
    }
  }

  Rgb Toned(Ycc pixel) const {
    // Strength 128 of 256 goes half way to the curve: 100 maps to 200 and ends at (25600 + 128 *
    // 100) >> 8 = 150.
    const auto tone = [&](int v) { return (v * 256 + 128 * ((curve_[v] >> 8) - v)) >> 8; };
    const Rgb c = ToRgb(pixel);
    return {tone(c.r), tone(c.g), tone(c.b)};
  }

  Ycc Balanced(Rgb c) const {
    const int sum = c.r + c.g + c.b;
    const auto mix = [&](int v, int i) {
      // Goes 200 / 256 of the way to the scaled value. Red 100 at sum 300 has factor 1324, which
      // gives 129, and the mix is (25600 + 200 * 29) >> 8 = 122.
      return (v * 256 + 200 * (((v * factors_[i][sum] + 512) >> 10) - v)) >> 8;
    };
    const Rgb m = {mix(c.r, 0), mix(c.g, 1), mix(c.b, 2)};
    // Scales the mixed colour back to the luma it had before, so the balance shifts the hue and
    // not the brightness. Black has no luma to divide by and keeps a factor of one.
    const int k = LumaOf(m) ? LumaOf(c) * 1024 / LumaOf(m) : 1024;
    return ToYcc({(k * m.r + 512) >> 10, (k * m.g + 512) >> 10, (k * m.b + 512) >> 10});
  }

  int32_t curve_[256];
  int32_t factors_[3][kChannelSums];
  // Holds pointers into this fixture's tables, so it sees the values that the constructor body
  // fills in afterwards.
  const ColorBalance balance_ = {{factors_[0], factors_[1], factors_[2]}, 200};
};

TEST_F(ToneRowsTest, OnePixelOfAGroupSetsItsChroma) {
  for (const GT_FMT format : kRetouchFormats) {
    const TestImage before(format, 30, 12), after(format, 30, 12);
    ASSERT_EQ(FbToneRows(after, 2, 10, curve_, 128, balance_), kFbOk);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 30; ++x) {
        // The pixel that decides a group's chroma is its left one in its last row. In NV12, (5, 2)
        // has the leader (4, 3).
        const FbPoint leader = {x & ~ChromaShiftX(format), y | ChromaShiftY(format)};
        Ycc expected = Balanced(Toned(before.Pixel(leader.x, leader.y)));
        // The others contribute luma alone, from their toned colour without the balance; their
        // chroma is what the leader wrote.
        if (leader != FbPoint{x, y}) expected.y = LumaOf(Toned(before.Pixel(x, y)));
        // Rows 2 to 9 are whole groups in every format, so the rows outside keep their chroma as
        // well as their luma.
        ASSERT_EQ(after.Pixel(x, y), y >= 2 && y < 10 ? expected : before.Pixel(x, y));
      }
    }
  }
}

TEST_F(ToneRowsTest, BlackAndRefusals) {
  EXPECT_EQ(balance_.Apply({0, 0, 0}), (Ycc{0, 128, 128}));
  const auto tone = [&](GT_FMT format, int width, int end_row) {
    return FbToneRows(TestImage(format, width, 4), 0, end_row, curve_, 128, balance_);
  };
  EXPECT_EQ(tone(kFbFormatNv21, 4, 4), kFbUnsupported);
  EXPECT_EQ(tone(kFbFormatNv12, 4, 5), kFbBadArgument);
  EXPECT_EQ(tone(kFbFormatNv12, 5, 4), kFbBadArgument);
}

// Also in bands of a few rows on several threads.
TEST(WeightedLut, MatchesTheFormulaInEveryFormat) {
  ByteTable table;
  for (int v = 0; v < 256; ++v) table[v] = uint8_t(255 - v);
  const TestPlane mask = RandomPlane(5, 3, 2), blurred = RandomPlane(11, 7, 3);
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 1}, {4, 2}})
    for (const GT_FMT format : kRetouchFormats) {
      const ScopedJobShape shape(threads, most_rows);
      // Strength 128 makes the divisor 2 * s - 255 equal to 1, the steepest case; 290 lies beyond
      // 255; 0 leaves the blurred plane out.
      for (const auto& [component, s] : {std::pair{kY, 128}, {kY, 200}, {kY, 290}, {kCr, 0}}) {
        const TestImage image(format, 14, 10);
        const TestPlane before = SamplesOf(image, component), cb = SamplesOf(image, kCb);
        ASSERT_EQ(FbApplyLutWeighted(component, image, blurred, {3, 3, 11, 7}, table, mask, s),
                  kFbOk);
        const Channel channel = ComponentOf(image, component);
        const auto expected = [&](int x, int y) {
          const int p = before.At(x, y), interleaved = IsInterleaved422(format);
          // The rectangle starts at (3, 3), but its origin moves back to even positions and its
          // 11x7 size shrinks to 10x6. Interleaved 4:2:2 shares chroma only along rows, so there
          // the top stays at 3 and all 7 rows count.
          const int j = (x << channel.shift_x) - 2, i = (y << channel.shift_y) - 2 - interleaved;
          if (j < 0 || j >= 10 || i < 0 || i >= 6 + interleaved) return p;
          const int64_t q = blurred.At(j, i);
          // Pushes the pixel away from its blurred value, in 16-bit fixed point. With s = 200, p =
          // 100 and q = 60, it is (32000 - 15300) * (65536 / 145) = 16700 * 451, which rounds to
          // 115 after the shift.
          const int64_t t = (s * (p + q) - 255 * q) * (65536 / (2 * s - 255));
          const int index = s == 0 ? p : ClampToByte(int(RoundShiftAway(t, 16)));
          // The 5x3 mask is stretched over the 11x7 plane in 1024ths: column 9 reads 9 * 465 >> 10
          // = 4 and row 6 reads 6 * 438 >> 10 = 2, the last of each.
          return p +
                 (((table[index] - p) * mask.At(j * (5120 / 11) >> 10, i * (3072 / 7) >> 10)) >> 8);
        };
        EXPECT_EQ(SamplesOf(image, component),
                  TestPlane::Generate(channel.width, channel.height, expected));
        // Cb is never the component asked for, so it must survive even where it shares a plane
        // with Cr.
        EXPECT_EQ(SamplesOf(image, kCb), cb);
      }
    }
}

TEST(WeightedLut, SinglePixelAndRefusals) {
  ByteTable white;
  white.fill(255);
  const TestPlane mask(1, 1, 255);
  const TestImage image(kFbFormatYuv420, 3, 3, [](int, int) { return Ycc{}; });
  const auto apply = [&](Component component, const FbImage& to, FbRect rect, int strength) {
    return FbApplyLutWeighted(component, to, {}, rect, white, mask, strength);
  };
  EXPECT_EQ(apply(kY, image, {2, 2, 1, 1}, 0), kFbOk);
  EXPECT_EQ(apply(kCb, image, {2, 2, 1, 1}, 0), kFbOk);  // that pixel has no chroma
  // A full mask of 255 still falls short of the table's value: 255 * 255 >> 8 is 254. The zeros
  // show that the chroma call did not write to a neighbouring sample instead.
  EXPECT_EQ(image.Pixel(2, 2), (Ycc{254, 0, 0}));
  // The blurred plane is empty in these calls, which is accepted at strength 0 but refused at any
  // strength that needs it.
  EXPECT_EQ(apply(kY, image, {0, 0, 2, 2}, 200), kFbBadArgument);
  EXPECT_EQ(apply(kY, image, {2, 0, 2, 2}, 0), kFbBadArgument);
  EXPECT_EQ(apply(kY, TestImage(kFbFormatNv21, 2, 2), {0, 0, 2, 2}, 0), kFbUnsupported);
}

}  // namespace
}  // namespace vxcam::beauty
