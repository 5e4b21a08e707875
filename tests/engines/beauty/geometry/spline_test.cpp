/*
 * Follows a spline from unordered points through knot preparation and solving to evaluation. Knots
 * must be sorted and distinct before FbSplineSolve, which is why the first test pins how the
 * preparation treats duplicates. The others compare a known cubic with its spline and feed extreme
 * values to check the limits.
 */
#include "engines/beauty/geometry/spline.h"

#include <gtest/gtest.h>

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

TEST(Spline, KnotsAreDistinctAndSorted) {
  // Three points share x = 5. The first keeps it, and the others move to the next free values: 6
  // is taken, so they become 7 and 8.
  constexpr FbPoint kPoints[] = {{6, 4}, {5, 3}, {5, 2}, {5, 1}, {-1, 0}};
  EXPECT_EQ(FbSplineKnots5(kPoints, Abscissa::kX).points,
            (std::array<FbPoint, 8>{{{-1, 0}, {5, 3}, {6, 4}, {7, 2}, {8, 1}}}));
  const SplineKnots by_y = FbSplineKnotsY(kPoints);
  EXPECT_EQ(by_y.points[0], (FbPoint{0, -1}));
  EXPECT_EQ(std::pair(by_y.first_abscissa(), by_y.last_abscissa()), std::pair(0, 4));
}

// 3t - t^3 starts straight and ends level, so the spline through its points is that cubic.
TEST(Spline, ReproducesACubic) {
  const auto cubic = [](int x) { return 40 * (3 * (x / 100.0) - std::pow(x / 100.0, 3)); };
  std::array<FbPoint, 7> points;
  for (int i = 0; int x : {0, 10, 30, 50, 60, 90, 100})
    points[i++] = {x, int(std::lround(cubic(x)))};
  // Two end points are enough for the same curve, because the end conditions fix the rest.
  for (const SplineKnots& knots :
       {FbSplineKnots7(points, Abscissa::kX), FbSplineKnotsX({{points[0], points[6]}})}) {
    const Spline spline = FbSplineSolve(knots);
    // The tolerance covers knots rounded to whole numbers, and the range runs past both ends to
    // check extrapolation.
    for (int x = -5; x <= 103; ++x) EXPECT_NEAR(FbSplineEval(spline, x), cubic(x), 1.2) << x;
    for (int i = 0; i < knots.count; ++i)
      EXPECT_EQ(FbSplineEval(spline, knots.points[i].x), knots.points[i].y);
  }
}

TEST(Spline, WildKnotsStayBounded) {
  constexpr int kFar = kMaxCoordinate;
  const Spline zigzag =
      FbSplineSolve(FbSplineKnotsX({{{0, kFar}, {1, -kFar}, {2, kFar}, {kFar, 0}}}));
  EXPECT_EQ(zigzag.curvature_q16[1], 7209);
  EXPECT_EQ(zigzag.curvature_q16[2], -7208);
  for (int x : {INT32_MIN, -5000, kFar / 2, INT32_MAX})
    EXPECT_LE(std::abs(FbSplineEval(zigzag, x)), kFar);
  // One knot gives a constant.
  EXPECT_EQ(FbSplineEval(FbSplineSolve(FbSplineKnotsX({{FbPoint{3, 9}}})), 50), 9);
}

}  // namespace
}  // namespace vxcam::beauty
