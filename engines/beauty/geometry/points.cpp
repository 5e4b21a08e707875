/*
 * Finds bounding boxes and bearings, and turns points about a centre with Q16 sines and cosines.
 */
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {

FbRect BoundingBox(std::span<const FbPoint> points) {
  if (points.empty()) return {};
  const auto [left, right] = std::ranges::minmax(points, {}, &FbPoint::x);
  const auto [top, bottom] = std::ranges::minmax(points, {}, &FbPoint::y);
  // Both extremes belong to the box, so x from 3 to 7 gives a width of 5.
  return {left.x, top.y, right.x - left.x + 1, bottom.y - top.y + 1};
}

Bearing FbRectCentresAngle(FbRect a, FbRect b, int default_angle) {
  if (a.width == 0 || b.width == 0 || Centre(a) == Centre(b)) return {default_angle, 0};
  return {FbVectorAngle(Centre(a), Centre(b)), Distance(Centre(a), Centre(b))};
}

FbPoint Rotate(FbPoint point, FbPoint centre, Rotation rotation) {
  const auto [cos, sin] = rotation;
  const int64_t dx = int64_t{point.x} - centre.x;
  const int64_t dy = int64_t{point.y} - centre.y;
  // Only the offset is rounded, so moving point and centre together moves the result alike.
  return {int(centre.x + RoundShiftAway(cos * dx - sin * dy, 16)),
          int(centre.y + RoundShiftAway(cos * dy + sin * dx, 16))};
}

void FbRotatePoints(std::span<const FbPoint> points, FbPoint centre, int angle,
                    std::span<FbPoint> turned) {
  // Each point is read before its place is written, which lets both spans be one array.
  std::ranges::transform(points, turned.begin(),
                         [=](FbPoint point) { return FbRotatePoint(point, centre, angle); });
}

}  // namespace vxcam::beauty
