/*
 * Turns a face's box and eyes into a Jaw, then moves the grid nodes below its eyes. A node is
 * turned upright, shifted sideways by a profile over its distance from the centre line times a
 * strength over its depth below the eyes, and turned back. Nodes hold source positions, so moving
 * them outward draws the picture inward.
 */
#include "engines/beauty/geometry/jaw.h"

#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// Both ends are 0, so the shift fades out at the centre line and at the reach.
constexpr std::array<int32_t, 17> kBumpQ10 = {0,   102,  184, 256, 358, 512, 666, 799, 881,
                                              973, 1024, 942, 870, 758, 481, 256, 0};
constexpr int32_t kEaseQ10[] = {0,   61,  123, 184, 246, 358,  492,  645,
                                768, 840, 891, 942, 983, 1004, 1014, 1024};

// The largest shift at a level of 256, in eye distances.
constexpr int kAmplitudeQ10 = 160;

// Reads the knot after the position too, so the position must stay below the last knot's index
// times 1024.
int Interpolate(std::span<const int32_t> knots, int position_q10) {
  const int k = position_q10 >> 10;
  return knots[k] + int(int64_t{knots[k + 1] - knots[k]} * (position_q10 & 1023) >> 10);
}

// Eases in from the eye line to 1 at 5/3 eye distances below it, and out again at 5/2.
int StrengthQ10(int below_eyes, int eye_distance) {
  constexpr int kPeakQ10 = 682;
  constexpr int kEaseStepQ10 = 60;  // spreads the ease knots over 256 weights
  // Capped at 1, where the tent is back at 0; more depth would make it negative and index before
  // the knots. With eyes 60 apart the span is 150: 100 below them gives 682, the peak, and a
  // strength of 1023.
  const int depth =
      int(std::min<int64_t>(int64_t{below_eyes} * kOneQ10 / (5 * eye_distance / 2), kOneQ10));
  const int tent = depth < kPeakQ10 ? depth * kOneQ10 / kPeakQ10
                                    : (kOneQ10 - depth) * kOneQ10 / (kOneQ10 - kPeakQ10);
  return Interpolate(kEaseQ10, kEaseStepQ10 * RoundShift(tent * 255, 10));
}

// One cheek. The narrower one, which is turned away, moves less.
class Cheek {
 public:
  Cheek(int reach, int other_reach, int64_t amplitude_q10)
      : profile_(reach, amplitude_q10),
        weight_q10_(std::min(RatioQ10(reach, other_reach), kOneQ10)) {}

  int Shift(int distance, int strength_q10) const {
    return int(
        RoundShift(strength_q10 * (int64_t{profile_.ShiftQ10(distance)} * weight_q10_ >> 10), 20));
  }

 private:
  FbBumpProfile profile_;
  int weight_q10_;
};

void NarrowJaw(const Jaw& jaw, int level, Size image, PlaneView<FbPoint> nodes) {
  // At level 255 and an eye distance of 60 this is 9562, about 9.3 pixels.
  const int64_t amplitude_q10 = int64_t{jaw.eye_distance} * kAmplitudeQ10 * level >> 8;
  const Cheek left(jaw.left_reach, jaw.right_reach, amplitude_q10);
  const Cheek right(jaw.right_reach, jaw.left_reach, amplitude_q10);
  for (int row = 0; row < nodes.height; ++row) {
    for (FbPoint& node : std::span(nodes.Row(row), nodes.width)) {
      // Faces are handled in turn on the same nodes, so where boxes overlap this is the position
      // that an earlier face left.
      const FbPoint pixel = {RoundShiftAway(node.x, 8), RoundShiftAway(node.y, 8)};
      if (!FbRectInside({pixel.x, pixel.y, 1, 1}, image.width, image.height) ||
          !IsInside(pixel, jaw.box))
        continue;
      FbPoint upright = FbRotatePoint(pixel, jaw.box.centre, jaw.roll);
      if (upright.y <= jaw.upright_origin.y) continue;
      const int strength = StrengthQ10(upright.y - jaw.upright_origin.y, jaw.eye_distance);
      const int offset = upright.x - jaw.upright_origin.x;
      upright.x += offset < 0 ? -left.Shift(-offset, strength) : right.Shift(offset, strength);
      const FbPoint source = FbRotatePoint(upright, jaw.box.centre, -jaw.roll);
      // A node that gets here lands on a whole pixel, while a skipped one keeps its fraction.
      node = {source.x * kOneQ8, source.y * kOneQ8};
    }
  }
}

}  // namespace

FbBumpProfile::FbBumpProfile(int length, int64_t amplitude_q10) : length_(length) {
  // The third takes effect only on a left cheek cut short by the image's edge: otherwise the reach
  // is over 3/4 eye distances, and a third of that exceeds the largest amplitude of 0.156.
  const int64_t peak = std::min(int64_t{length} * kOneQ10 / 3, amplitude_q10);
  std::ranges::transform(kBumpQ10, knots_q10_.begin(),
                         [peak](int knot) { return int(knot * peak >> 10); });
}

int FbBumpProfile::ShiftQ10(int distance) const {
  // The step is rounded down, so a distance below the length stays under 16 intervals and within
  // the knots.
  return distance < length_ ? Interpolate(knots_q10_, distance * (16 * kOneQ10 / length_)) : 0;
}

std::optional<Jaw> Jaw::Of(const PreparedImage& picture, const FbFaceWork& work) {
  constexpr int kBorder = 2;
  if (!work.analysis || !work.analysis->face_box.done) return std::nullopt;
  if (!HasEyes(work.face) || !FaceFits(work.face, picture.face_size)) return std::nullopt;
  const FbFace face = InImageSpace(work.face, picture);
  Jaw jaw = {FbScaleFaceGeometry(work.analysis->face_box, face.rect),
             FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll).angle};
  const FbPoint first = FbRotatePoint(Centre(face.eyes[0]), jaw.box.centre, jaw.roll);
  const FbPoint second = FbRotatePoint(Centre(face.eyes[1]), jaw.box.centre, jaw.roll);
  const int middle = (first.x + second.x) / 2;
  jaw.upright_origin = {middle, first.y};
  jaw.eye_distance = Distance(first, second);
  const int least_reach = 3 * jaw.eye_distance / 4;
  // Stops short of the image's left edge. With eyes 60 apart, a left offset of -70 and the middle
  // at 50, the reach is min(70, 48) + 1 = 49.
  jaw.left_reach = std::min(std::max(-jaw.box.left_offset, least_reach), middle - kBorder) + 1;
  jaw.right_reach = std::max(jaw.box.right_offset, least_reach) + 1;
  // StrengthQ10 divides by the eye distance, and the profile needs a length of at least 1.
  if (jaw.eye_distance == 0 || jaw.left_reach < 1) return std::nullopt;
  return jaw;
}

void FbMeshWarpApplyFaces(const RetouchContext& context, PlaneView<FbPoint> nodes) {
  const int level = context.settings.level(kFbFaceReshaping);
  for (const FbFaceWork& face : context.faces) {
    const std::optional<Jaw> jaw = Jaw::Of(context.picture, face);
    if (jaw) NarrowJaw(*jaw, level, context.picture.size, nodes);
  }
}

}  // namespace vxcam::beauty
