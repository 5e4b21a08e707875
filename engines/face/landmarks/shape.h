// The 62 points of a face, and the 37 that the coarsest level works on.
//
// Left and right are those of the upright picture. Brows and eyes run clockwise from their inner
// corner, the lips from their left corner, the jaw from the right cheek over the chin.
#pragma once

#include <array>
#include <span>

#include "engines/common/numeric.h"
#include "engines/face/landmarks/landmark_kit.h"

namespace vxcam::face::landmarks {

// Q10 pixels unless stated otherwise.
struct Point {
  int32_t x;
  int32_t y;

  constexpr Point operator+(Point other) const { return {x + other.x, y + other.y}; }
  constexpr Point operator-(Point other) const { return {x - other.x, y - other.y}; }
  constexpr Point operator*(int factor) const { return {x * factor, y * factor}; }
  constexpr Point operator/(int divisor) const { return {x / divisor, y / divisor}; }
  constexpr Point& operator+=(Point other) { return *this = *this + other; }
  constexpr bool operator==(const Point&) const = default;
};

// Shapes stay within half a million pixels of the origin, so that the sum or difference of two
// points never overflows.
inline constexpr int32_t kMaxCoordinate = 1 << 29;
constexpr Point BoundedPoint(int64_t x, int64_t y) {
  return {int32_t(std::clamp<int64_t>(x, -kMaxCoordinate, kMaxCoordinate)),
          int32_t(std::clamp<int64_t>(y, -kMaxCoordinate, kMaxCoordinate))};
}

constexpr Point Midpoint(Point a, Point b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }
constexpr Point WholePixels(Point p) { return {RoundShiftAway(p.x, 10), RoundShiftAway(p.y, 10)}; }

// floor(sqrt(value)), at most 65535.
inline int32_t FfdISqrt(int64_t value) {
  return int32_t(FbISqrt(uint32_t(std::min<int64_t>(value, UINT32_MAX))));
}
inline int32_t Length(Point p) { return FfdISqrt(Square<int64_t>(p.x) + Square<int64_t>(p.y)); }

inline constexpr int kCoarsePointCount = 37;
using Shape = std::array<Point, kLandmarkCount>;
using CoarseShape = std::array<Point, kCoarsePointCount>;

// A run of points.
struct Part {
  int first;
  int count;

  constexpr bool Contains(int index) const { return index >= first && index < first + count; }
  template <typename Points>
  constexpr auto Of(Points& points) const {
    return std::span(points).subspan(first, count);
  }
};

inline constexpr Part kBrow[2] = {{0, 6}, {6, 6}};
inline constexpr Part kEye[2] = {{12, 6}, {18, 6}};
inline constexpr Part kEyes = {12, 12};
inline constexpr Part kNose = {24, 8};
inline constexpr Part kLips = {32, 12};
inline constexpr Part kMouth = {32, 15};  // the lips and three points between them
inline constexpr Part kJaw = {47, 15};

inline constexpr Part kCoarseMouth = {18, 10};
inline constexpr Part kCoarseJaw = {28, 9};

// Both in the unit of the points.
Point Centroid(std::span<const Point> points);
Point EyeCentre(const Shape& shape, int eye);

// The direction from the left eye to the right one, in 1/128 degree.
int32_t EyeLineAngle(const Shape& shape);

// Puts the middle point of the nose's bridge between its neighbours.
inline void CentreNoseBridge(Shape& shape) { shape[25] = Midpoint(shape[24], shape[26]); }

// For upright shapes in a patch.
CoarseShape FfdReduceShape37(const Shape& shape);
Shape ExpandShape37(const CoarseShape& coarse);

}  // namespace vxcam::face::landmarks
