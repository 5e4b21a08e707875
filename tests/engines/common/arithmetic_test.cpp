/*
 * Pins the edge behaviour of the shared number, rectangle and curve helpers. Saturating casts are
 * checked twice, on constants and on values read back at run time, because the two can take
 * different paths. Rectangles are clipped, scaled, aligned and tested for containment with extreme
 * sizes. A curve table built at compile time must hit its points and never fall.
 */
#include <gtest/gtest.h>

#include "engines/common/monotone_curve.h"
#include "engines/common/numeric.h"
#include "engines/common/rect.h"

namespace vxcam {
namespace {

TEST(Numeric, EdgeValues) {
  EXPECT_EQ(SaturateCast(NAN), 0);
  EXPECT_EQ(SaturateCast(3e9f), INT32_MAX);
  EXPECT_EQ(SaturateCast(-INFINITY), INT32_MIN);
  EXPECT_EQ(SaturateCast(-1.9), -1);
  EXPECT_EQ(SaturateCast<uint8_t>(-3.f), 0);
  EXPECT_EQ(FbISqrt(0xffffffff), 65535u);
  // The root is rounded down: one below the square of 65535 already gives 65534.
  EXPECT_EQ(FbISqrt(65535u * 65535 - 1), 65534u);
  EXPECT_EQ(FbLog2(0), -1);
  // Ties go to the smaller power: 3 gives 2, 6 gives 4 and 12 gives 8, while 13 gives 16. Values
  // below 1 give 1.
  for (auto [x, power] : {std::pair{-3, 1}, {1, 1}, {3, 2}, {6, 4}, {7, 8}, {12, 8}, {13, 16}}) {
    EXPECT_EQ(FbNearestPow2(x), power) << x;
  }
}

// A value that the compiler cannot see, so that the conversion is the machine's own: a constant's
// is folded, and a plain cast passes there where the instruction gives INT32_MIN for NaN and 2^31.
template <std::floating_point Float>
Float AtRunTime(Float value) {
  // The volatile read keeps the compiler from folding the conversion that follows.
  volatile Float held = value;
  return held;
}

TEST(Numeric, SaturatesNaNAndTheBoundsAtRunTime) {
  constexpr double kTwo31 = 2147483648.0;
  const struct {
    double value;
    int32_t saturated;
  } cases[] = {{NAN, 0},
               {-NAN, 0},
               {kTwo31, INT32_MAX},
               {-kTwo31, INT32_MIN},
               {4 * kTwo31, INT32_MAX},
               {-4 * kTwo31, INT32_MIN}};
  for (const auto& [value, saturated] : cases) {
    EXPECT_EQ(SaturateCast(AtRunTime(float(value))), saturated) << value << " as a float";
    EXPECT_EQ(SaturateCast(AtRunTime(value)), saturated) << value;
  }
  EXPECT_EQ(SaturateCast<uint8_t>(AtRunTime(256.f)), 255);
  EXPECT_EQ(SaturateCast<uint8_t>(AtRunTime(NAN)), 0);
}

TEST(Rect, ClippingScalingAndChecking) {
  // Clipping moves the left edge to 0 but keeps the width of 10, so the right edge moves as well.
  EXPECT_EQ(FbRectClip({-5, 2, 10, 4}, 100, 100), (FbRect{0, 2, 10, 4}));
  EXPECT_EQ(FbRectClip({120, 2, 10, -4}, 100, 100), (FbRect{99, 2, 1, 0}));
  // A scale of 1536 stands for 1.5, and halves round away from zero: 4.5 becomes 5 and -4.5
  // becomes -5.
  EXPECT_EQ(FbRectScale({3, -3, 1, 2}, 1536, 1536), (FbRect{5, -5, 2, 3}));
  EXPECT_EQ(FbRectAlignEven({3, 3, 5, 5}, kFbFormatYuyv), (FbRect{2, 3, 4, 5}));
  EXPECT_TRUE(FbRectInside({90, 0, 10, 1}, 100, 100));
  // 90 + INT32_MAX does not fit in 32 bits, so the check must not wrap round to a small right
  // edge.
  EXPECT_FALSE(FbRectInside({90, 0, INT32_MAX, 1}, 100, 100));
  EXPECT_TRUE(FbRectsCheck({10, 10, 10, 10}, {20, 20, 5, 5}, {-9, -9, 0, 5}, 100, 100));
  EXPECT_FALSE(FbRectsCheck({10, 10, 10, 10}, {}, {21, 20, 5, 5}, 100, 100));
}

TEST(Curve, PassesThroughItsPointsWithoutOvershoot) {
  constexpr CurvePoint kPoints[] = {{0, 0}, {10, 200}, {100, 210}, {255, 255}};
  constexpr auto kTable = CurveTable<uint8_t>(kPoints);
  for (auto [x, y] : kPoints) EXPECT_EQ(kTable[int(x)], y);
  // The steep rise to 200 followed by a nearly flat stretch is where a smooth curve would tend to
  // swing past its points and come back down.
  EXPECT_TRUE(std::ranges::is_sorted(kTable));
  EXPECT_EQ(CurveAt(kPoints, 5, Interpolation::kLinear), 100);
}

}  // namespace
}  // namespace vxcam
