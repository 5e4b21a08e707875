// Distances, angles and turns of points. Angles are whole degrees, clockwise on the picture.
#pragma once

#include <span>

#include "engines/common/point.h"
#include "engines/common/trigonometry.h"

namespace vxcam::beauty {

// The arithmetic of this folder is free of overflow for coordinates and sizes up to this, of
// either sign. LoadLandmarks and FbRectsCheck keep a caller's numbers in range.
inline constexpr int kMaxCoordinate = 1 << 18;

constexpr int ToCoordinate(int64_t value) {
  return int(std::clamp<int64_t>(value, -kMaxCoordinate, kMaxCoordinate));
}

// value * factor, to nearest with halves away from zero.
constexpr int TimesQ10(int64_t value, int factor) {
  return ToCoordinate(RoundShiftAway(value * factor, 10));
}
constexpr int TimesQ16(int64_t value, int factor) {
  return int(RoundShiftAway(value * factor, 16));
}

// The factor that takes size `from` to size `to`, truncated; 0 when `from` is 0.
constexpr int RatioQ10(int to, int from) { return from ? int(int64_t{to} * kOneQ10 / from) : 0; }

constexpr FbPoint Midpoint(FbPoint a, FbPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
constexpr FbPoint Transposed(FbPoint point) { return {point.y, point.x}; }

// Rounded down.
inline int Distance(FbPoint a, FbPoint b) { return int(ISqrt64(SquaredDistance(a, b))); }

// The smallest rectangle that holds the points; all zero without points.
FbRect BoundingBox(std::span<const FbPoint> points);

struct Bearing {
  int angle;
  int distance;
};

// From the centre of `a` to that of `b`; {default_angle, 0} when a width is 0 or they coincide.
Bearing FbRectCentresAngle(FbRect a, FbRect b, int default_angle);

FbPoint Rotate(FbPoint point, FbPoint centre, Rotation rotation);

// Undoes a roll of `angle`: turns counterclockwise by the nearest multiple of 5 degrees, so that
// (10, 0) about the origin by 90 gives (0, -10). Any angle will do.
inline FbPoint FbRotatePoint(FbPoint point, FbPoint centre, int angle) {
  return Rotate(point, centre, Rotation::Counterclockwise(angle));
}

// `turned` has room for every point, and may be the same array.
void FbRotatePoints(std::span<const FbPoint> points, FbPoint centre, int angle,
                    std::span<FbPoint> turned);

}  // namespace vxcam::beauty
