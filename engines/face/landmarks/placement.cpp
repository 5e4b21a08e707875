// Angle, scale and centre of a face from its eyes and mouth, or from its rectangle.
#include "engines/face/landmarks/placement.h"

#include "engines/face/kit/angle.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kWidthPercent = 220;  // a face's width, of its eye distance
constexpr int kMinEyeDistance = 22;

// A rectangle gives the eye distance only by its width. The shape laid on it is a little narrower
// than that distance says, and taller: a frontal base shape more so than a turned one.
constexpr int kRectangleAcrossQ10 = 998;
constexpr int kRectangleAlongQ10 = 1013;
constexpr int kFrontalStretchQ16 = 74056;
constexpr int kTurnedStretchQ16 = 73400;
constexpr int kCentreBelowTopQ16 = 73400;  // of the eye distance

// Of the eye distance across and of the eye-to-mouth distance along the face. Eyes that are not
// trusted get a slightly smaller shape.
constexpr int kTrustedAcrossQ10 = 1018;
constexpr int kUntrustedAcrossQ10 = 973;
constexpr int kFrontalAlongQ10 = 1000;
constexpr int kTurnedAlongQ10 = 990;
constexpr int kUntrustedAlongQ10 = 968;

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
  // The second weight is unbounded, and could bring the eyes or the mouth together.
  constexpr int kMinDistance = 32;
  const Point left = EyeCentre(base.points, 0), right = EyeCentre(base.points, 1);
  const Point mouth = Centroid(kLips.Of(base.points));
  base.eye_distance = std::max(Length(right - left), kMinDistance);
  base.eye_to_mouth = std::max(Length(mouth - Midpoint(left, right)), kMinDistance);
  base.is_frontal = weights[0] == 0;
  return base;
}

Placement PlaceOnRectangle(const BaseShape& base, const FfdFaceInput& face) {
  const int64_t width = std::max(face.rect.width, 0);
  // width * 100 / divisor: the eye distance that the width gives, per 32 units of the base's.
  const int divisor = kWidthPercent * RoundShiftAway(base.eye_distance, 5);
  const int stretch_q16 = base.is_frontal ? kFrontalStretchQ16 : kTurnedStretchQ16;
  const int64_t drop = (width * 100 / kWidthPercent * kCentreBelowTopQ16) >> 16;
  return {
      .base = base.points,
      .angle = (face.roll + 360) % 360 * kAngleUnitsPerDegree,
      .scale = BoundedPoint(width * 100 * kRectangleAcrossQ10 / divisor << 10,
                            (width * 100 * kRectangleAlongQ10 / divisor * stretch_q16) >> 6),
      .centre = BoundedPoint((face.rect.x + width / 2) * kOneQ10,
                             (face.rect.y + drop) * kOneQ10 + (base.is_frontal ? drop * 10 : 0)),
      .is_rough = true};
}

// Mixes the scales across and along the face into those of the image's axes.
Point ScaleOnImageAxes(int64_t across, int64_t along, int32_t angle) {
  const int cos2 = RoundShiftAway(Square(FaCos(angle) >> 1), 20);
  const int sin2 = RoundShiftAway(Square(FaSin(angle) >> 1), 20);
  return BoundedPoint(RoundShiftAway(sin2 * along + cos2 * across, 10),
                      RoundShiftAway(sin2 * across + cos2 * along, 10));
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
  const Point between_eyes = (left + right) * (kOneQ10 / 2);
  return {.base = base.points,
          .angle = angle,
          .scale = ScaleOnImageAxes(
              eye_distance * across_q10 * 4096 / RoundShiftAway(base.eye_distance, 3),
              eye_to_mouth * along_q10 * 4096 / RoundShiftAway(base.eye_to_mouth, 3), angle),
          .centre = BoundedPoint(between_eyes.x + ((FaSin(-angle) * eye_to_mouth) >> 7),
                                 between_eyes.y + ((FaCos(angle) * eye_to_mouth) >> 7) +
                                     (base.is_frontal ? eye_to_mouth * 10 : 0)),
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
  const auto place = [](int64_t turned_q16, int64_t scale, int64_t centre) {
    return RoundShiftAway(centre * kOneQ10 + scale * RoundShiftAway(turned_q16, 21), 10);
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
