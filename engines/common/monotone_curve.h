// Lookup tables drawn through a few points, at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "engines/common/numeric.h"

namespace vxcam {

struct CurvePoint {
  double x;
  double y;
};

enum class Interpolation { kLinear, kMonotoneCubic };

// The value at x of the curve through `points` (x ascending); level beyond the ends. The cubic
// form never overshoots: it only rises or only falls between two neighbours.
constexpr double CurveAt(std::span<const CurvePoint> points, double x, Interpolation kind) {
  if (x <= points.front().x) return points.front().y;
  if (x >= points.back().x) return points.back().y;
  size_t i = 0;
  while (points[i + 1].x <= x) ++i;

  const auto secant = [&](size_t k) {
    return (points[k + 1].y - points[k].y) / (points[k + 1].x - points[k].x);
  };
  const auto slope = [&](size_t k) {
    if (k == 0 || k + 1 == points.size()) return secant(k == 0 ? 0 : k - 1);
    const double before = secant(k - 1), after = secant(k);
    return before * after > 0 ? 2 * before * after / (before + after) : 0.0;
  };
  const double dx = x - points[i].x;
  const double line = points[i].y + secant(i) * dx;
  if (kind == Interpolation::kLinear) return line;
  const double t = dx / (points[i + 1].x - points[i].x);
  return line + dx * (1 - t) * ((slope(i) - secant(i)) * (1 - t) - (slope(i + 1) - secant(i)) * t);
}

// Entry i is the curve at i, rounded to nearest for an integer T.
template <typename T, size_t kSize = 256>
constexpr std::array<T, kSize> CurveTable(std::span<const CurvePoint> points,
                                          Interpolation kind = Interpolation::kMonotoneCubic) {
  std::array<T, kSize> table{};
  for (size_t i = 0; i < kSize; ++i) {
    const double value = CurveAt(points, double(i), kind);
    if constexpr (std::is_integral_v<T>)
      table[i] = SaturateCast<T>(value + (value < 0 ? -0.5 : 0.5));
    else
      table[i] = T(value);
  }
  return table;
}

}  // namespace vxcam
