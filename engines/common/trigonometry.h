// Fixed-point trigonometry in whole degrees. The tables are computed by the compiler, so they do
// not depend on the machine's libm.
#pragma once

#include <array>
#include <numbers>

#include "engines/common/numeric.h"
#include "vxcam/fb_types.h"

namespace vxcam {
namespace trigonometry_detail {

// For an angle that is not negative. Exact where the sine is rational.
constexpr double Sine(int degrees) {
  if (degrees >= 180) return -Sine(degrees - 180);
  if (degrees > 90) return Sine(180 - degrees);
  if (degrees == 30) return 0.5;
  if (degrees == 90) return 1;
  const double x = degrees * std::numbers::pi / 180;
  double sum = 0;
  double term = x;
  for (int n = 2; n < 30; n += 2) {
    sum += term;
    term *= -x * x / (n * (n + 1));
  }
  return sum;
}

// Positive values round to nearest, negative ones toward zero.
constexpr int32_t ToQ16(double value) {
  return SaturateCast(value * kOneQ16 + (value < 0 ? 0 : 0.5));
}
constexpr int32_t ToPercent(double value) {
  return SaturateCast(value * 100 + (value < 0 ? -.5 : .5));
}

template <int kSize>
constexpr std::array<int32_t, kSize> Tabulate(int first, int step, int32_t (*quantise)(double)) {
  std::array<int32_t, kSize> table = {};
  for (int k = 0; k < kSize; ++k) table[k] = quantise(Sine(first + k * step));
  return table;
}

}  // namespace trigonometry_detail

// Entry k is for 5k degrees, from 0 to 360.
inline constexpr auto FbSin5Q16 =
    trigonometry_detail::Tabulate<73>(0, 5, trigonometry_detail::ToQ16);
inline constexpr auto FbCos5Q16 = [] {
  auto table = trigonometry_detail::Tabulate<73>(90, 5, trigonometry_detail::ToQ16);
  table[120 / 5] = -32767;  // not -32768: rotated pictures depend on this value
  return table;
}();
inline constexpr auto FbSin5Pct =
    trigonometry_detail::Tabulate<73>(0, 5, trigonometry_detail::ToPercent);
inline constexpr auto FbCos5Pct =
    trigonometry_detail::Tabulate<73>(90, 5, trigonometry_detail::ToPercent);

// Entry k is for k degrees, from 0 to 90.
inline constexpr auto FbSin1Q16 =
    trigonometry_detail::Tabulate<91>(0, 1, trigonometry_detail::ToQ16);

// The same direction in 0 ... 359.
constexpr int NormalizeDegrees(int degrees) { return (degrees % 360 + 360) % 360; }

// The entry of a 5-degree table nearest to `degrees`, and to minus `degrees`. Any angle will do.
constexpr int AngleIndex(int degrees) { return (NormalizeDegrees(degrees) + 2) % 360 / 5; }
constexpr int NegatedAngleIndex(int degrees) { return (362 - NormalizeDegrees(degrees)) % 360 / 5; }

// A turn by a multiple of 5 degrees, as seen on a picture whose y axis points down.
struct Rotation {
  static constexpr Rotation FromIndex(int index) { return {FbCos5Q16[index], FbSin5Q16[index]}; }
  static constexpr Rotation Clockwise(int degrees) { return FromIndex(AngleIndex(degrees)); }
  static constexpr Rotation Counterclockwise(int degrees) {
    return FromIndex(NegatedAngleIndex(degrees));
  }

  int32_t cos_q16;
  int32_t sin_q16;
};

// The angle in 0 ... 90 whose sine is nearest; the larger one on a tie.
constexpr int FbArcSinDeg(int sine_q16) {
  if (sine_q16 <= 0) return 0;
  if (sine_q16 >= kOneQ16) return 90;
  const int above = int(std::ranges::lower_bound(FbSin1Q16, sine_q16) - FbSin1Q16.begin());
  return sine_q16 - FbSin1Q16[above - 1] < FbSin1Q16[above] - sine_q16 ? above - 1 : above;
}

// The direction from one point to another in -180 ... 180: 0 is right and 90 is down. 0 when they
// coincide. They are less than 2^23 apart.
inline int FbVectorAngle(FbPoint from, FbPoint to) {
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (dx == 0 && dy == 0) return 0;
  const auto arcsine = [&](int64_t side) {
    return FbArcSinDeg(FbISqrt(uint32_t(side * side * kOneQ16 / (dx * dx + dy * dy))) << 8);
  };
  if (dy >= 0) return dx >= 0 ? arcsine(dy) : arcsine(dx) + 90;
  return dx <= 0 ? arcsine(dy) - 180 : arcsine(dx) - 90;
}

}  // namespace vxcam
