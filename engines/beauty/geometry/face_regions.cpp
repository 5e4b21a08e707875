/*
 * Estimates mouths from the eyes and grows face rectangles in integer arithmetic, with sines and
 * cosines in percent from tables in steps of 5 degrees. The mouth functions share one estimate and
 * differ in its drop and height. Face rectangles take their margins from the roll and then pass
 * through one step that moves, clips and aligns the edges.
 */
#include "engines/beauty/geometry/face_regions.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

struct PercentRotation {
  int cos;
  int sin;
};

// Of the roll rounded up to a multiple of 5 degrees.
PercentRotation RollPercent(int roll) {
  // A roll of 12 gives index 3, the entry for 15 degrees.
  const int index = DivideRoundingUp(NormalizeDegrees(roll), 5);
  return {FbCos5Pct[index], FbSin5Pct[index]};
}

int Percent(int value, int percent) { return value * percent / 100; }

// `drop_q10` is the way from between the eyes to the mouth, in eye distances.
MouthEstimate EstimateMouth(FbRect eye_a, FbRect eye_b, int angle, int drop_q10,
                            int height_percent) {
  const FbPoint a = EyeCentre(eye_a);
  const FbPoint b = EyeCentre(eye_b);
  // Brings the angle into the range that the quadrant tests below expect: 270 becomes -90.
  if (angle < -180 || angle > 180) angle = NormalizeDegrees(NormalizeDegrees(angle) + 180) - 180;
  // The way to the mouth is at right angles to the eye line, so x moves by the eyes' y span and y
  // by their x span. The spans lose their sign; `angle` alone picks the side. Eyes centred on
  // (100, 100) and (160, 100) at angle 0 keep x at 130 and put y near 167.
  const auto from_middle = [drop_q10](int sum, int eye_span, bool backward) {
    const int drop = TimesQ10(std::abs(eye_span), drop_q10);
    return backward ? (sum + 1) / 2 - drop : sum / 2 + drop;
  };
  const int distance = Distance(a, b);
  return {{from_middle(a.x + b.x, b.y - a.y, angle >= 0),
           from_middle(a.y + b.y, b.x - a.x, angle >= 90 || angle < -90)},
          Percent(distance, 110),
          Percent(distance, height_percent)};
}

FbRect GrowFaceRect(const FbFace& face, int inset_divisor, int image_width, int image_height) {
  const auto [cos, sin] = RollPercent(face.roll);
  // Both margins come from the height, and a negative one moves the edges inward. With height 208,
  // roll 0 and divisor 13, the sides move in by 16 while top and bottom move out by 52 - 16 = 36.
  const auto margin = [&](int percent) {
    return std::abs(Percent(face.rect.height / 4, percent)) - face.rect.height / inset_divisor;
  };
  return FbOffsetClipRect(face.rect, EdgeOffsets::Grow(margin(sin), margin(cos)), image_width,
                          image_height);
}

int YawDirection(int yaw) { return (yaw == 45 || yaw == 90) - (yaw == -45 || yaw == -90); }

}  // namespace

FbRect FbOffsetClipRectForFormat(FbRect rect, EdgeOffsets offsets, int image_width,
                                 int image_height, GT_FMT format) {
  const int x = std::max(rect.x + offsets.left, 0);
  const int y = std::max(rect.y + offsets.top, 0);
  // Taken from the offsets, not from the clipped x: x = 10 and width 100 with offsets -20 and 20
  // give x = 0 and width 140.
  const int width = std::min(rect.width - offsets.left + offsets.right, image_width - x);
  const int height = std::min(rect.height - offsets.top + offsets.bottom, image_height - y);
  return FbRectAlignEven({x, y, width, height}, format);
}

FbRect TurnedBounds(FbPoint centre, int width, int height, int angle) {
  const int cos = std::abs(FbCos5Pct[NegatedAngleIndex(angle)]);
  const int sin = std::abs(FbSin5Pct[NegatedAngleIndex(angle)]);
  return CentredOn(centre, (width * cos + height * sin) / 100, (height * cos + width * sin) / 100);
}

std::optional<MouthEstimate> FbMouthFromEyes(FbRect face, FbRect eye_a, FbRect eye_b, int angle) {
  constexpr int kDropQ10 = 1142;
  constexpr int kHeightPercent = 70;
  if (IsEmpty(face) || IsEmpty(eye_a) || IsEmpty(eye_b)) return std::nullopt;
  return EstimateMouth(eye_a, eye_b, angle, kDropQ10, kHeightPercent);
}

FbRect FbMouthRectFromEyes(int image_width, int image_height, FbRect eye_a, FbRect eye_b,
                           int angle) {
  constexpr int kDropQ10 = 1132;
  constexpr int kHeightPercent = 60;
  const MouthEstimate mouth = EstimateMouth(eye_a, eye_b, angle, kDropQ10, kHeightPercent);
  const FbRect box = TurnedBounds(mouth.centre, mouth.width, mouth.height, angle);
  const int x = std::max(box.x, 0);
  const int y = std::max(box.y, 0);
  // Only the size is made even; x and y may be odd.
  return {x, y, std::min(box.width, image_width - x) & ~1,
          std::min(box.height, image_height - y) & ~1};
}

FbRect FbGrowFaceRectByAngle(const FbFace& face, int image_width, int image_height) {
  return GrowFaceRect(face, 13, image_width, image_height);
}

FbRect FbGrowFaceRectByAngleTight(const FbFace& face, int image_width, int image_height) {
  return GrowFaceRect(face, 9, image_width, image_height);
}

FbRect FbMarkFaceRect(GT_FMT format, const FbFace& face, uint8_t value, Plane mask) {
  constexpr int kSmallFaceWidth = 12;
  constexpr int kSmallFaceMargin = 3;
  const auto [cos, sin] = RollPercent(face.roll);
  FbRect rect = face.rect;
  // The shift runs along the eye line, the growth below mainly along the face's axis. An 80 x 80
  // face at roll 0 and yaw 45 moves 10 to the right and grows by 20 at top and bottom, to 80 x 120
  // before clipping.
  rect.x += YawDirection(face.yaw) * Percent(rect.width / 8, cos);
  rect.y += YawDirection(face.yaw) * Percent(rect.height / 8, sin);
  // A quarter of a width below 12 is at most 2 pixels, too little of a margin by itself.
  const int extra = rect.width < kSmallFaceWidth ? kSmallFaceMargin : 0;
  const auto margins = EdgeOffsets::Grow(std::abs(Percent(rect.width / 4, sin)) + extra,
                                         std::abs(Percent(rect.height / 4, cos)) + extra);
  rect = FbOffsetClipRectForFormat(rect, margins, mask.width, mask.height, format);
  if (!IsEmpty(rect)) FillPlane(mask.Crop(rect), value);
  return rect;
}

}  // namespace vxcam::beauty
