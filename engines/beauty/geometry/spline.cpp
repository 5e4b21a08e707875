/*
 * Fits a cubic spline through up to eight points and reads ordinates from it, in Q16. LoadKnots
 * makes the abscissae distinct and sorts them, which the later steps need because they divide by
 * the distances between neighbours. FbSplineSolve then finds a second derivative for each knot,
 * and FbSplineEval blends the two knots of an interval with theirs.
 */
#include "engines/beauty/geometry/spline.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

constexpr int kMinCurvatureQ16 = -7208;
constexpr int kMaxCurvatureQ16 = 7209;

// How many widths of its interval a cubic is followed outward; any further it would overflow.
constexpr int kMaxExtrapolation = 1024;

int32_t LimitCurvature(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, kMinCurvatureQ16, kMaxCurvatureQ16));
}

// Truncates towards zero, while MultiplyQ16 rounds down; the divisor must not be 0.
int64_t DivideQ16(int64_t dividend, int64_t divisor) { return dividend * kOneQ16 / divisor; }
int64_t MultiplyQ16(int64_t a, int64_t b) { return a * b >> 16; }
int64_t SlopeQ16(FbPoint a, FbPoint b) { return DivideQ16(b.y - a.y, b.x - a.x); }

// One pass; true when it moved a point.
bool SeparateAbscissae(std::span<FbPoint> points) {
  // A moved point can meet one already passed, so LoadKnots repeats the pass until nothing moves:
  // 6, 5, 5 becomes 6, 5, 6 and then 6, 5, 7.
  bool moved = false;
  for (size_t i = 0; i < points.size(); ++i) {
    for (FbPoint& later : points.subspan(i + 1)) {
      if (later.x != points[i].x) continue;
      ++later.x;
      moved = true;
    }
  }
  return moved;
}

}  // namespace

SplineKnots LoadKnots(std::span<const FbPoint> points, Abscissa abscissa) {
  SplineKnots knots = {.count = int(std::min<size_t>(points.size(), kMaxSplineKnots))};
  const std::span used(knots.points.data(), knots.count);
  for (int i = 0; i < knots.count; ++i) {
    used[i] = abscissa == Abscissa::kX ? points[i] : Transposed(points[i]);
  }
  while (SeparateAbscissae(used)) continue;
  for (auto next = used.begin(); next != used.end(); ++next) {
    std::iter_swap(next, std::ranges::min_element(next, used.end(), {}, &FbPoint::x));
  }
  return knots;
}

// The tridiagonal system, by forward elimination and back substitution.
Spline FbSplineSolve(const SplineKnots& knots) {
  Spline spline = {knots};
  const int last = knots.count - 1;
  if (last < 1) return spline;
  const auto& p = knots.points;
  int64_t factor[kMaxSplineKnots] = {};
  int64_t rest[kMaxSplineKnots] = {};
  for (int i = 1; i < last; ++i) {
    const int span = p[i + 1].x - p[i - 1].x;
    const int64_t share = DivideQ16(p[i].x - p[i - 1].x, span);
    const int64_t pivot = MultiplyQ16(share, factor[i - 1]) + 2 * kOneQ16;
    const int64_t bend = SlopeQ16(p[i], p[i + 1]) - SlopeQ16(p[i - 1], p[i]);
    factor[i] = LimitCurvature(DivideQ16(share - kOneQ16, pivot));
    rest[i] = DivideQ16(6 * bend / span - MultiplyQ16(share, rest[i - 1]), pivot);
  }
  // The condition for a slope of 0 at the last knot. For knots (0, 0) and (10, 10) it gives
  // -19660, which the limit cuts to -7208.
  const int64_t levelling =
      MultiplyQ16(DivideQ16(3, p[last].x - p[last - 1].x), -SlopeQ16(p[last - 1], p[last]));
  auto& curvature = spline.curvature_q16;
  curvature[last] = LimitCurvature(
      DivideQ16(levelling - (rest[last - 1] >> 1), (factor[last - 1] >> 1) + kOneQ16));
  // factor[0] and rest[0] are 0, so the first knot gets no curvature.
  for (int i = last - 1; i >= 0; --i) {
    curvature[i] = LimitCurvature(MultiplyQ16(factor[i], curvature[i + 1]) + rest[i]);
  }
  return spline;
}

int FbSplineEval(const Spline& spline, int abscissa) {
  const auto& [points, count] = spline.knots;
  if (count < 2) return points[0].y;
  int high = 1;
  while (high < count - 1 && abscissa >= points[high].x) ++high;
  const FbPoint from = points[high - 1];
  const FbPoint to = points[high];
  const int64_t width = to.x - from.x;
  const int64_t reach = kMaxExtrapolation * width;
  // Neither weight can then exceed 1024 or fall below -1023.
  const int64_t x = std::clamp<int64_t>(ToCoordinate(abscissa), to.x - reach, from.x + reach);
  const int64_t a = DivideQ16(to.x - x, width);
  const int64_t b = DivideQ16(x - from.x, width);
  const auto bulge = [&](int64_t weight, int knot) {
    const int64_t cube = MultiplyQ16(MultiplyQ16(weight, weight), weight);
    return MultiplyQ16(cube - weight, spline.curvature_q16[knot]);
  };
  // For knots (0, 0) and (10, 10) with curvatures 0 and -7208, abscissa 5 has two weights of 32768
  // and a bend of 45000; the sum 372680 rounds to 6, where a straight line gives 5.
  const int64_t bend = (bulge(a, high - 1) + bulge(b, high)) / 6 * width * width;
  return ToCoordinate(RoundShiftAway(a * from.y + b * to.y + bend, 16));
}

}  // namespace vxcam::beauty
