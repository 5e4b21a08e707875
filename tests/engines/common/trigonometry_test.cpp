/*
 * Checks fixed-point trigonometry against the standard functions and on picked angles. The sine
 * and cosine tables step by 5 degrees and are compared entry by entry, including a few whose
 * rounding is uneven. Index, arc sine and vector angle lookups are then tried where they wrap,
 * round or saturate.
 */
#include "engines/common/trigonometry.h"

#include <gtest/gtest.h>

namespace vxcam {
namespace {

TEST(Trigonometry, TablesRoundAsDocumented) {
  for (int k = 0; k <= 72; ++k) {
    const double radians = k * std::numbers::pi / 36;
    // Sines up to 180 degrees are rounded to nearest, while later ones may be off by up to one
    // unit.
    EXPECT_NEAR(FbSin5Q16[k], kOneQ16 * std::sin(radians), k <= 36 ? 0.5 : 1) << k;
    EXPECT_NEAR(FbCos5Q16[k], kOneQ16 * std::cos(radians), 1) << k;
    EXPECT_EQ(FbSin5Pct[k], std::lround(100 * std::sin(radians))) << k;
    EXPECT_EQ(FbCos5Pct[k], std::lround(100 * std::cos(radians))) << k;
  }
  // Cos 95 is -5711.8 in this scale and is stored cut toward zero. The entry for 120 degrees is
  // likewise one short of -32768, though 240 is exact.
  EXPECT_EQ(FbCos5Q16[95 / 5], -5711);
  EXPECT_EQ(FbCos5Q16[120 / 5], -32767);
  EXPECT_EQ(FbCos5Q16[180 / 5], -65536);
  EXPECT_EQ(FbCos5Q16[240 / 5], -32768);
  EXPECT_EQ(FbSin5Q16[330 / 5], -32768);
}

TEST(Trigonometry, AnyAngleFindsItsEntry) {
  // 3 degrees negates to -3, rounds to -5 and wraps to 355, entry 71. INT32_MIN has no 32-bit
  // negative; worked out in full, 2^31 leaves 128 after whole turns, which rounds to 130, entry
  // 26.
  for (auto [degrees, index] :
       {std::pair{2, 0}, {-2, 0}, {3, 71}, {-3, 1}, {-180, 36}, {450, 54}, {INT32_MIN, 26}}) {
    EXPECT_EQ(NegatedAngleIndex(degrees), index) << degrees;
    // The remainder turns 72 - 0 back into entry 0.
    EXPECT_EQ(AngleIndex(degrees), (72 - index) % 72) << degrees;
  }
}

TEST(Trigonometry, ArcSineTakesTheNearestDegree) {
  for (int k = 0; k <= 90; ++k) EXPECT_EQ(FbArcSinDeg(FbSin1Q16[k]), k);
  // The sine of half a degree is 571.9, so 571 gives 0 and 572 gives 1. Inputs outside 0 to 65536
  // are held at 0 and 90 degrees.
  for (auto [sine, degrees] : {std::pair{-5, 0}, {571, 0}, {572, 1}, {32768, 30}, {70000, 90}}) {
    EXPECT_EQ(FbArcSinDeg(sine), degrees) << sine;
  }
}

TEST(Trigonometry, VectorAngleTurnsClockwise) {
  for (auto [x, y, degrees] : {std::array{10, 0, 0},
                               {10, 3, 17},
                               {0, 10, 90},
                               {-10, 1, 173},
                               {-10, 0, 180},
                               {-10, -10, -135},
                               {0, -10, -90},
                               {0, 0, 0}}) {
    // Y grows downward, so a point below is at +90. Shifting both points by (5, 7) shows that
    // their difference alone counts.
    EXPECT_EQ(FbVectorAngle({5, 7}, {5 + x, 7 + y}), degrees) << x << ", " << y;
  }
}

}  // namespace
}  // namespace vxcam
