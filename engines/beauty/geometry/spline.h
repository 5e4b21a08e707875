// The cubic spline that traces a lip through a few landmarks.
#pragma once

#include <array>
#include <span>

#include "vxcam/fb_types.h"

namespace vxcam::beauty {

inline constexpr int kMaxSplineKnots = 8;

enum class Abscissa { kX, kY };

// In each point x is the abscissa, strictly increasing, and y the ordinate.
struct SplineKnots {
  int first_abscissa() const { return points[0].x; }
  int last_abscissa() const { return points[count - 1].x; }

  std::array<FbPoint, kMaxSplineKnots> points = {};
  int count = 0;
};

struct Spline {
  SplineKnots knots;
  std::array<int32_t, kMaxSplineKnots> curvature_q16 = {};  // second derivatives
};

// Sorts 1 to kMaxSplineKnots points by their abscissa. Where two share one, the later moves up.
SplineKnots LoadKnots(std::span<const FbPoint> points, Abscissa abscissa);

inline SplineKnots FbSplineKnots5(std::span<const FbPoint, 5> points, Abscissa abscissa) {
  return LoadKnots(points, abscissa);
}
inline SplineKnots FbSplineKnots7(std::span<const FbPoint, 7> points, Abscissa abscissa) {
  return LoadKnots(points, abscissa);
}
inline SplineKnots FbSplineKnotsX(std::span<const FbPoint> points) {
  return LoadKnots(points, Abscissa::kX);
}
inline SplineKnots FbSplineKnotsY(std::span<const FbPoint> points) {
  return LoadKnots(points, Abscissa::kY);
}

// The curve starts straight and ends level. Its curvature is limited to about 0.11 per pixel.
Spline FbSplineSolve(const SplineKnots& knots);

// The ordinate, to nearest and within +-kMaxCoordinate. Beyond the knots the outer cubics go on.
// A spline of one knot is level.
int FbSplineEval(const Spline& spline, int abscissa);

}  // namespace vxcam::beauty
