// Angle, scale and centre of a face from its eyes and mouth, or from its rectangle.
#include "engines/face/landmarks/placement.h"

#include "engines/face/kit/angle.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kWidthPercent = 220;   // a face's width, of its eye distance
constexpr int kMinEyeDistance = 22;  // pixels

// A scale is Q20 pixels a step of 32 base units (Placement::scale).
constexpr int kStepShift = 5;

// A rectangle gives the eye distance only by its width. The shape laid on it is a little narrower
// than that distance says, and taller: a frontal base shape more so than a turned one.
constexpr int kRectangleAcrossQ10 = 998;
constexpr int kRectangleAlongQ10 = 1013;
constexpr int kFrontalStretchQ16 = 74056;
constexpr int kTurnedStretchQ16 = 73400;
// How far the shape's centre lies below the rectangle's top, of the eye distance. The turned
// stretch has the same value but is another quantity, a ratio of two scales. Were the two one
// quantity, the frontal shape's stretch (74056) would equal its centre's depth (73400 lowered by
// kFrontalLowerQ10, about 74117), and it does not.
constexpr int kCentreBelowTopQ16 = 73400;

// Of the eye distance across and of the eye-to-mouth distance along the face. Eyes that are not
// trusted get a slightly smaller shape.
constexpr int kTrustedAcrossQ10 = 1018;
constexpr int kUntrustedAcrossQ10 = 973;
constexpr int kFrontalAlongQ10 = 1000;
constexpr int kTurnedAlongQ10 = 990;
constexpr int kUntrustedAlongQ10 = 968;

// A frontal base shape is centred lower, by this share of the length that places the centre: the
// drop below the rectangle's top, or the eye-to-mouth distance.
constexpr int kFrontalLowerQ10 = 10;

struct BaseShape {
  Shape points;
  int32_t eye_distance = kBaseEyeDistance;
  int32_t eye_to_mouth = kBaseEyeToMouth;
  bool is_frontal = true;
};

BaseShape MixBaseShape(const BaseShapes& shapes, const int32_t (&weights)[2]) {
  BaseShape base = {shapes.mean};
  if (weights[0] == 0 && weights[1] == 0) return base;

  const auto tenths = [](int32_t value, int32_t weight) { return WrapMul(value, weight) / 10; };
  for (int i = 0; i < kLandmarkCount; ++i) {
    const Point first = shapes.modes[0][i], second = shapes.modes[1][i];
    base.points[i] += {tenths(first.x, weights[0]) - tenths(second.x, weights[1]),
                       tenths(first.y, weights[0]) - tenths(second.y, weights[1])};
  }
  // The second weight is unbounded, and could bring the eyes or the mouth together. Kept at
  // least a step apart, their distances never round to zero steps, which the scales divide by.
  constexpr int kMinDistance = 1 << kStepShift;
  const Point left = EyeCentre(base.points, 0), right = EyeCentre(base.points, 1);
  const Point mouth = Centroid(kLips.Of(base.points));
  base.eye_distance = std::max(Length(right - left), kMinDistance);
  base.eye_to_mouth = std::max(Length(mouth - Midpoint(left, right)), kMinDistance);
  base.is_frontal = weights[0] == 0;
  return base;
}

// The scales are the eye distance that the width gives over the base's in whole steps, times their
// factors, with one division for both the width's percentage and the steps; the drop starts from
// the eye distance in whole pixels.
Placement PlaceOnRectangle(const BaseShape& base, const FfdFaceInput& face) {
  const int64_t width = std::max(face.rect.width, 0);
  const int percent_steps = kWidthPercent * RoundShiftAway(base.eye_distance, kStepShift);
  const int stretch_q16 = base.is_frontal ? kFrontalStretchQ16 : kTurnedStretchQ16;
  const int64_t eye_distance = width * 100 / kWidthPercent;
  const int64_t drop = (eye_distance * kCentreBelowTopQ16) >> 16;  // pixels
  const int64_t across_q10 = width * 100 * kRectangleAcrossQ10 / percent_steps;
  const int64_t along_q26 = width * 100 * kRectangleAlongQ10 / percent_steps * stretch_q16;
  return {.base = base.points,
          .angle = (face.roll + 360) % 360 * kAngleUnitsPerDegree,
          .scale = BoundedPoint(across_q10 << 10, along_q26 >> 6),
          .centre = BoundedPoint(
              (face.rect.x + width / 2) * kOneQ10,
              (face.rect.y + drop) * kOneQ10 + (base.is_frontal ? drop * kFrontalLowerQ10 : 0)),
          .is_rough = true};
}

// Mixes the scales across and along the face into those of the image's axes.
Point ScaleOnImageAxes(int64_t across_q20, int64_t along_q20, int32_t angle) {
  const int cos_squared_q10 = RoundShiftAway(Square(FaCos(angle) >> 1), 20);
  const int sin_squared_q10 = RoundShiftAway(Square(FaSin(angle) >> 1), 20);
  return BoundedPoint(
      RoundShiftAway(sin_squared_q10 * along_q20 + cos_squared_q10 * across_q20, 10),
      RoundShiftAway(sin_squared_q10 * across_q20 + cos_squared_q10 * along_q20, 10));
}

// The scale that lays `base_units` of the base shape on `pixels`, times a factor. The base's length
// is rounded to 8 units, a quarter of a step, where a rectangle's is rounded to whole steps; the
// factor of 4096 makes Q10 into Q20 and quarter steps into steps.
int64_t EyeScaleQ20(int64_t pixels, int factor_q10, int32_t base_units) {
  constexpr int kQuarterStepShift = kStepShift - 2;
  return pixels * factor_q10 * (kOneQ10 * 4) / RoundShiftAway(base_units, kQuarterStepShift);
}

Placement PlaceOnEyes(const BaseShape& base, FfdFaceInput& face, bool trust_eyes) {
  constexpr int kUsualEyeToMouthQ16 = 72942;  // of the eye distance
  const Point left = GivenPixel(face.eyes[0]), right = GivenPixel(face.eyes[1]);
  const int32_t angle = FfdAtan2(right.y - left.y, right.x - left.x);
  const int64_t eye_distance = Length(right - left);
  const int64_t eye_to_mouth = IsGiven(face.mouth)
                                   ? Length(GivenPixel(face.mouth) - (left + right) / 2)
                                   : (eye_distance * kUsualEyeToMouthQ16) >> 16;
  face.roll = RollInDegrees(angle);
  face.rect.width = int32_t(kWidthPercent * eye_distance / 100);

  const int across_q10 = trust_eyes ? kTrustedAcrossQ10 : kUntrustedAcrossQ10;
  const int along_q10 = !trust_eyes       ? kUntrustedAlongQ10
                        : base.is_frontal ? kFrontalAlongQ10
                                          : kTurnedAlongQ10;
  // The centre lies half the eye-to-mouth distance down the face from between the eyes: a Q16
  // direction times pixels, shifted to Q10 and halved.
  const Point between_eyes = (left + right) * (kOneQ10 / 2);
  const auto half_way_q10 = [&](int32_t direction_q16) {
    return (direction_q16 * eye_to_mouth) >> 7;
  };
  return {.base = base.points,
          .angle = angle,
          .scale = ScaleOnImageAxes(EyeScaleQ20(eye_distance, across_q10, base.eye_distance),
                                    EyeScaleQ20(eye_to_mouth, along_q10, base.eye_to_mouth), angle),
          .centre = BoundedPoint(between_eyes.x + half_way_q10(FaSin(-angle)),
                                 between_eyes.y + half_way_q10(FaCos(angle)) +
                                     (base.is_frontal ? eye_to_mouth * kFrontalLowerQ10 : 0)),
          .is_rough = eye_distance < kMinEyeDistance};
}

}  // namespace

Placement FfdInitFaceShape(FfdFace& face, const BaseShapes& shapes, bool trust_eyes) {
  const BaseShape base = MixBaseShape(shapes, face.mode_weights);
  return HasEyes(face.description) ? PlaceOnEyes(base, face.description, trust_eyes)
                                   : PlaceOnRectangle(base, face.description);
}

Shape FfdPlaceShape(const Placement& placement) {
  const int64_t cosine = FaCos(placement.angle), sine = FaSin(placement.angle);
  // A turned base point, Q16 units, taken in whole steps and laid by the scale about the centre.
  const auto place = [](int64_t turned_q16, int64_t scale_q20, int64_t centre_q10) {
    const int64_t steps = RoundShiftAway(turned_q16, 16 + kStepShift);
    return RoundShiftAway(centre_q10 * kOneQ10 + scale_q20 * steps, 10);
  };
  Shape shape = placement.base;
  for (Point& p : shape) {
    p = BoundedPoint(place(cosine * p.x - sine * p.y, placement.scale.x, placement.centre.x),
                     place(cosine * p.y + sine * p.x, placement.scale.y, placement.centre.y));
  }
  CentreNoseBridge(shape);
  return shape;
}

int RollInDegrees(int32_t angle) {
  const int degrees = angle / kAngleUnitsPerDegree;
  return degrees > 180 ? degrees - 360 : degrees;
}

}  // namespace vxcam::face::landmarks
