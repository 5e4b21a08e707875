/*
 * Finds the eyes of each eligible face, brings them to a common size, smooths them over frames,
 * and derives the roll from the line between them. Each step works on the eye boxes left by the
 * one before, so their order matters: centres and roll are taken from the smoothed eyes.
 * ExamineFaces is the outer entry, which weighs the light first and runs the confidence check
 * last.
 */
#include "engines/face/detector/refine.h"

#include <cstdlib>
#include <numeric>

#include "engines/face/detector/confidence.h"
#include "engines/face/detector/eye_search.h"
#include "engines/face/detector/geometry.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// About 15 percent: for a face of 200 pixels the edges may differ by some 30.
constexpr int kSteadyEdgeQ10 = 154;  // of the face's size
constexpr int kEyeSideQ10 = 232;     // of the face's width, when the eye distance is not known
constexpr int kSteadyEyeQ10 = 614;   // of the mean eye's area

// A missed face is refined only for a while, and while it keeps its size.
constexpr int kLongestMiss = 2;
// Compared as less than one percent more, so a reference area of 10000 allows a drift of 2099 but
// not 2100.
constexpr int kAreaDriftPercent = 20;

constexpr int kFewestRollsAveraged = 4;

// A turned face is accepted up to a yaw of 45 with lenient eyes and otherwise only when frontal.
// Width and speed limits hold for every face, but the drift in area matters only after a miss.
bool IsEligible(const Detector& detector, const Face& face) {
  const int widest_yaw = detector.variant.lenient_eyes ? 45 : 0;
  const int64_t drift = std::abs(face.ref_area - Area(face.det_rect));
  const bool recognisable =
      face.miss_count == 0 ||
      (face.miss_count <= kLongestMiss && 100 * drift < (kAreaDriftPercent + 1) * face.ref_area);
  return std::abs(face.pass.yaw) <= widest_yaw && recognisable &&
         detector.settings.ChecksWidth(face.det_rect.width) &&
         face.track.speed_q10.x <= kFastestSharpFaceQ10;
}

EyeLine EyeLineOf(const Face& face) {
  return FdEyeAngle(face.eyeRectA, face.eyeRectB, face.det_rect.width, face.pass.roll);
}

// Working in Q10 keeps the half pixel of an odd size: x 10 and width 5 give 12800, which is 12.5.
FbPoint CentreQ10(FbRect rect) {
  return {(rect.x + Right(rect)) * kOneQ10 / 2, (rect.y + Bottom(rect)) * kOneQ10 / 2};
}

// Search windows differ in size; reported eyes are squares of half the eye distance.
void SquareEyes(Face& face, FbRect bounds) {
  const int distance = EyeLineOf(face).distance;
  // Eyes 60 pixels apart get squares of 30. With no distance, a face 200 wide gives 46400 in Q10,
  // which rounds to 45.
  const int side_q10 = distance != 0 ? distance * kOneQ10 / 2 : face.det_rect.width * kEyeSideQ10;
  const int side = RoundShift(side_q10, 10);
  for (FbRect* eye : {&face.eyeRectA, &face.eyeRectB}) {
    // A width of 0 marks an eye that was not found, and giving it a square would make it look
    // found.
    if (eye->width == 0) continue;
    const FbPoint centre = CentreQ10(*eye);
    *eye = FitBox({RoundShift(centre.x - side_q10 / 2, 10), RoundShift(centre.y - side_q10 / 2, 10),
                   side, side},
                  bounds);
  }
}

// The mean of the frames since the eye last jumped, yielding a little to an eye that drifts.
FbRect SmoothEye(FbRect eye, History<FbRect, 5>& history) {
  if (history.size() > 0 && FdOverlapArea(eye, history.values().front()) == 0) history.Clear();
  history.Push(eye);
  FbRect mean = MeanBox(history.values());
  // The mean stands while the eye covers about 60 percent of it: some 540 of the 900 pixels of a
  // 30 by 30 box.
  if (FdOverlapArea(mean, eye) >= MulQ10(Area(mean), kSteadyEyeQ10)) return mean;
  for (auto field : {&FbRect::x, &FbRect::y, &FbRect::width, &FbRect::height}) {
    // Moves a quarter of the way to the new eye: a mean x of 100 and an eye at 108 give 102.
    mean.*field = (3 * mean.*field + eye.*field) / 4;
  }
  return mean;
}

void SmoothEyes(Face& face, bool keep_inside_face) {
  Track& track = face.track;
  // Without the first eye there is nothing to continue, so both histories are dropped and a later
  // pair starts afresh.
  if (IsEmpty(face.eyeRectA)) {
    track.eyes_a.Clear();
    track.eyes_b.Clear();
    return;
  }
  const FbRect a = SmoothEye(face.eyeRectA, track.eyes_a);
  const FbRect b = SmoothEye(face.eyeRectB, track.eyes_b);
  // Two eyes cannot share a place, so if the means overlap both eyes keep their measured boxes.
  // The histories have already taken in this frame.
  if (FdOverlapArea(a, b) > 0) return;
  const auto stays = [&](FbRect eye) {
    // The overlap equals the eye's own area only when the whole eye lies within the reported face.
    return !keep_inside_face || FdOverlapArea(eye, track.report_rect) == Area(eye);
  };
  if (stays(a)) face.eyeRectA = a;
  if (stays(b)) face.eyeRectB = b;
}

void UpdateRoll(Face& face) {
  const EyeLine line = EyeLineOf(face);
  face.track.eye_distance = line.distance;
  face.reportRoll = line.angle;

  History<int, 10>& rolls = face.track.rolls;
  // Without both eyes the angle is not comparable with earlier ones, so the history restarts from
  // this frame's.
  if (face.eyeRectA.width == 0 || face.eyeRectB.width == 0) rolls.Clear();
  rolls.Push(line.angle);
  // Up to three angles the newest is reported as it is; from the fourth on it is the rounded mean.
  // Angles 10, 11, 11 and 11 average 10.75 and give 11.
  if (rolls.size() < kFewestRollsAveraged) return;
  const int sum = std::reduce(rolls.values().begin(), rolls.values().end());
  face.reportRoll = RoundShift(sum * kOneQ10 / rolls.size(), 10);
}

// Eyes that are not found leave the face without them; eyes that could not be looked for, for
// want of memory, end the search.
FbStatus RefineFace(Detector& detector, Face& face) {
  FbStatus status;
  {
    // The luma plane is read after the swap and so belongs to the swapped frame. The inner block
    // puts the detector's own frame back before the steps below.
    const ScopedFrameSwap swap(detector, detector.converted_roi);
    status = FdFindEyes(detector, {detector.frame.picture.image.luma()}, face,
                        detector.settings.video() ? SteadyBox(face) : face.det_rect,
                        detector.settings.Has(kFdFlagEyeScores));
  }
  // Any other status goes on, so that the smoothing and the roll also take note of eyes that were
  // not found.
  if (status == kFbNoMemory) return kFbNoMemory;
  face.eye_verdicts_a.LimitTally();
  face.eye_verdicts_b.LimitTally();
  SquareEyes(face, detector.bounds());
  SmoothEyes(face, !detector.variant.lenient_eyes);
  face.eye_centre_a_q10 = CentreQ10(face.eyeRectA);
  face.eye_centre_b_q10 = CentreQ10(face.eyeRectB);
  UpdateRoll(face);
  return kFbOk;
}

}  // namespace

FbRect SteadyBox(const Face& face) {
  const FbRect steady = face.track.report_rect;
  return EdgesWithin(steady, face.det_rect, kSteadyEdgeQ10) ? steady : face.det_rect;
}

FbStatus FdRefineFaces(Detector& detector) {
  if (!detector.settings.Has(kFdFlagEyes | kFdFlagEyeScores)) return kFbOk;
  for (Face& face : detector.faces) {
    // A face passed over keeps the eyes and roll it had, and takes no progress step.
    if (!IsEligible(detector, face)) continue;
    if (FbStatus status = RefineFace(detector, face)) return status;
    if (detector.progress.Step(1)) return kFbAborted;
  }
  return kFbOk;
}

FbStatus ExamineFaces(Detector& detector) {
  const TraceScope trace(__func__);
  const bool very_dark = detector.stats().scene_class == SceneClass::kVeryDark;
  // In a very dark scene this skips the confidence check as well as the eyes, unless the variant
  // is lenient.
  if (very_dark && !detector.variant.lenient_eyes) return kFbOk;
  if (FbStatus status = FdRefineFaces(detector)) return status;
  if (detector.settings.Has(kFdFlagConfidence)) FdConfirmFaces(detector);
  return kFbOk;
}

}  // namespace vxcam::face
