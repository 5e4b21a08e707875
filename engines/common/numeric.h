// Number helpers that give the same result on every machine.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace vxcam {

inline constexpr int kOneQ8 = 1 << 8;
inline constexpr int kOneQ10 = 1 << 10;
inline constexpr int kOneQ16 = 1 << 16;

constexpr uint8_t ClampToByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The one way from floating point to integer: truncates toward zero, saturates, and gives 0 for
// NaN, as the ARM instruction does. Written as selects rather than branches, so that a loop of
// conversions still vectorises: only a value strictly between the bounds is converted.
template <std::integral Int = int32_t, std::floating_point Float>
constexpr Int SaturateCast(Float value) {
  using Limits = std::numeric_limits<Int>;
  constexpr Float kHigh = static_cast<Float>(Limits::max());  // may round up, to 2^31 say
  constexpr Float kLow = static_cast<Float>(Limits::min());
  const bool high = value >= kHigh;
  const bool low = value <= kLow;
  const bool inside = value > kLow && value < kHigh;  // false for NaN
  const Int truncated = static_cast<Int>(inside ? value : Float{0});
  return high ? Limits::max() : low ? Limits::min() : truncated;
}

// Two's-complement arithmetic, for formulas that may wrap.
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// value / 2^shift to nearest, halves upward. shift >= 1.
template <std::integral Int>
constexpr Int RoundShift(Int value, int shift) {
  return ((value >> (shift - 1)) + 1) >> 1;
}

// value / 2^shift to nearest, halves away from zero. shift >= 1.
template <std::signed_integral Int>
constexpr Int RoundShiftAway(Int value, int shift) {
  return RoundShift<Int>(value < 0 ? value - 1 : value, shift);
}

// For a non-negative value and a positive divisor.
template <std::integral Int>
constexpr Int DivideRoundingUp(Int value, std::type_identity_t<Int> divisor) {
  return (value + divisor - 1) / divisor;
}

template <std::integral Int>
constexpr Int AlignUp(Int value, std::type_identity_t<Int> multiple) {
  return DivideRoundingUp(value, multiple) * multiple;
}

template <typename T>
constexpr T Square(T value) {
  return value * value;
}

// floor(sqrt(x)). A double holds every 32-bit root exactly enough.
inline uint32_t FbISqrt(uint32_t x) { return SaturateCast<uint32_t>(std::sqrt(double(x))); }

// floor(sqrt(x)) for x below 2^63, where a double's root can be off by one.
inline uint32_t ISqrt64(uint64_t x) {
  uint64_t root = SaturateCast<uint32_t>(std::sqrt(double(x)));
  if (root * root > x) --root;
  return static_cast<uint32_t>(Square(root + 1) <= x ? root + 1 : root);
}

// floor(log2(x)); -1 for 0.
constexpr int FbLog2(uint32_t x) { return 31 - std::countl_zero(x); }

// Ties go to the smaller power; anything below 1 gives 1. x < 3 * 2^29.
constexpr int FbNearestPow2(int x) {
  if (x < 1) return 1;
  const int below = 1 << FbLog2(x);
  return x - below > below / 2 ? 2 * below : below;
}

}  // namespace vxcam
