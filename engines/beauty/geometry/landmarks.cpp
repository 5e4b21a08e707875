/*
 * Loads a face's points into fixed slots, checks that they are usable, and measures boxes and lip
 * crossings on them. Absent points stay in their slots as zeros, so the functions differ in
 * whether they test for them. The order check compares plain x and y and therefore needs the
 * points from FbFaceUprightLandmarks, not the loaded ones.
 */
#include "engines/beauty/geometry/landmarks.h"

#include <optional>

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

bool RunsRightward(const Landmarks& points, LidSlots lid) {
  const auto x = [&](int i) { return points[lid[i]].x; };
  // Strict, so two points in the same column, such as absent ones at 0, fail.
  return x(0) < x(1) && x(1) < x(2) && x(2) < x(3);
}

bool IsEyeOrdered(const Landmarks& points, EyeSlots eye) {
  // Only the two middle points of each lid are compared in height, as the lids share their
  // corners.
  return RunsRightward(points, eye.upper_lid) && RunsRightward(points, eye.lower_lid) &&
         std::max(points[eye.upper_lid[1]].y, points[eye.upper_lid[2]].y) <
             std::min(points[eye.lower_lid[1]].y, points[eye.lower_lid[2]].y);
}

// The curve's mean height near the column midway between p and q. With `transposed`, x and y
// change roles.
std::optional<FbPoint> Crossing(FbPoint p, FbPoint q, std::span<const FbPoint> curve,
                                bool transposed) {
  const auto orient = [=](FbPoint point) { return transposed ? Transposed(point) : point; };
  p = orient(p);
  q = orient(q);
  const int middle = (p.x + q.x) / 2;
  // A tenth of the gap between p and q. For p = (100, 200) and q = (104, 240) the middle is 102
  // and the tolerance 4, so points with x from 99 to 105 are averaged. A gap under 10 gives a
  // tolerance of 0, which no point meets.
  const int tolerance = std::abs(p.y - q.y) / 10;
  int64_t sum = 0;
  int count = 0;
  for (const FbPoint point : curve) {
    if (std::abs(orient(point).x - middle) >= tolerance) continue;
    sum += orient(point).y;
    ++count;
  }
  if (count == 0) return std::nullopt;
  const int height = int(sum / count);
  if (height <= std::min(p.y, q.y) || height >= std::max(p.y, q.y)) return std::nullopt;
  // Transposing twice restores the point, so the same call leads back to image axes.
  return orient({middle, height});
}

}  // namespace

Landmarks LoadLandmarks(const FbFace& face) {
  Landmarks landmarks = {};
  // Without landmarks the count is 0 and all slots stay absent; points beyond the last slot are
  // dropped.
  const int count = face.landmarks ? std::min<int>(face.landmark_count, kFbLandmarkSlots) : 0;
  for (int i = 0; i < count; ++i) {
    landmarks[i] = {ToCoordinate(face.landmarks[i].x), ToCoordinate(face.landmarks[i].y)};
  }
  return landmarks;
}

bool FbLandmarksInImage(const Landmarks& landmarks, int width, int height) {
  const auto inside = [&](int slot) {
    const auto [x, y] = landmarks[slot];
    return x >= 0 && x < width && y >= 0 && y < height;
  };
  return std::ranges::all_of(kEyeContours, inside) && std::ranges::all_of(kOuterLips, inside) &&
         std::ranges::all_of(kInnerLips, inside) &&
         std::ranges::any_of(std::span(landmarks).first(kDetectedLandmarks), IsPresent);
}

Landmarks FbFaceUprightLandmarks(const FbFace& face, const Landmarks& landmarks) {
  const int angle = FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll).angle;
  Landmarks upright = {};
  // The inner lips lie past the detected slots and so are 0 in the result.
  FbRotatePoints(std::span(landmarks).first(kDetectedLandmarks), Centre(face.rect), angle, upright);
  return upright;
}

bool FbLandmarksOrdered(const Landmarks& upright) {
  constexpr EyeSlots kLeft = SlotsOf(Eye::kLeft);
  constexpr EyeSlots kRight = SlotsOf(Eye::kRight);
  return IsEyeOrdered(upright, kLeft) && IsEyeOrdered(upright, kRight) &&
         upright[kLeft.right_corner()].x < upright[kRight.left_corner()].x;
}

FbRect FbLandmarkBounds(int image_width, int image_height, std::span<const uint8_t> slots,
                        const Landmarks& landmarks) {
  FbPoint low = landmarks[slots.front()];
  FbPoint high = low;
  for (const int slot : slots) {
    const auto [x, y] = landmarks[slot];
    low = {std::min(low.x, x), std::min(low.y, y)};
    high = {std::max(high.x, x), std::max(high.y, y)};
  }
  // Clipped before the size is taken, so what is cut off at the left or top also shortens the box.
  // The 1 makes the far edge exclusive: x from 10 to 19 gives a width of 10. A slot of zeros
  // counts as a point at the origin and stretches the box to there.
  low = {std::max(low.x, 0), std::max(low.y, 0)};
  return {low.x, low.y, std::min(high.x + 1, image_width) - low.x,
          std::min(high.y + 1, image_height) - low.y};
}

void FbCurveCrossings(const Landmarks& landmarks, int i, int j, std::span<const FbPoint> curve_a,
                      std::span<const FbPoint> curve_b, FbPoint& crossing_a, FbPoint& crossing_b) {
  const FbPoint p = landmarks[i];
  const FbPoint q = landmarks[j];
  if (!IsPresent(p) || !IsPresent(q)) return;
  const FbPoint left = landmarks[kMouthLeftCorner];
  const FbPoint right = landmarks[kMouthRightCorner];
  // When the mouth's corners are at least as far apart in y as in x, its curves run down the
  // image, and the search goes by rows instead of columns.
  const bool on_its_side = std::abs(left.x - right.x) <= std::abs(left.y - right.y);
  // Without a crossing the caller's value stays, so it must be set beforehand.
  crossing_a = Crossing(p, q, curve_a, on_its_side).value_or(crossing_a);
  crossing_b = Crossing(p, q, curve_b, on_its_side).value_or(crossing_b);
}

}  // namespace vxcam::beauty
