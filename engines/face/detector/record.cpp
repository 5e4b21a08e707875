/*
 * Turns a detection into a Face at the end of the detector's list. A doubtful one is first
 * resampled upright into a small patch and voted on again, which can reject it or correct its box,
 * score and hit count. A Face is allocated only after that check, so a failure at any step leaves
 * the list unchanged.
 */
#include "engines/face/detector/record.h"

#include "engines/face/detector/colour_model.h"
#include "engines/face/detector/geometry.h"
#include "engines/face/detector/votes.h"

namespace vxcam::face {
namespace {

// The upright copy of a face: one window, with a pixel of play on each side, around kCentre.
constexpr int kPatchSide = kLargeWindow + 4;
// The patch leaves two pixels around a window placed here. Probes move it by at most one, so a
// pixel of border remains.
constexpr int kCentre = 2;

constexpr int kUprightThreshold = 150;
constexpr int kWidestTrustedProfile = 1000;
constexpr int kFullWeight = 100;

// The models of the turned poses are the least sure.
bool NeedsSecondLook(const Detector& detector, const Detection& detection) {
  // The order decides: a local find in video skips the look even when the miss budget is negative,
  // and a negative budget then forces it for the rest. Otherwise a frontal face at roll 45 is
  // looked at again and one at roll 90 is not.
  if (detection.found_locally && detector.settings.video()) return false;
  if (detector.tuning.miss_budget < 0) return true;
  if (detection.pose.yaw != 0) return detection.rect.width > kWidestTrustedProfile;
  return !IsRightAngle(detection.pose.roll);
}

// A tolerance of -100 doubles it.
int UprightThreshold(int miss_budget) {
  // A budget of -50 gives 150 * 1536 / 1024 = 225, and -100 gives 300. Zero or more leaves 150.
  return MulQ10(kUprightThreshold, kOneQ10 - std::min(miss_budget, 0) * kOneQ10 / 100);
}

void ResampleUpright(const Detector& detector, const Detection& detection, Plane patch) {
  const FbPoint margin = HalfMargin(detector.variant, detection.rect.width);
  const FbRect box = FitBox(Grow(detection.rect, margin.x, margin.y), detector.bounds());
  // The patch has kPatchSide samples and so kPatchSide - 1 steps between them, which together span
  // the width of the box.
  FdResamplePlane(detector.frame.picture.image.luma(), patch, detection.pose.roll, {box.x, box.y},
                  Centre(box), box.width * kOneQ10 / (kPatchSide - 1));
}

// The centre and the corners, and then the sides that lie toward the best of them.
WindowVotes ProbePatch(const FdIntegrals& patch, FdSearch search) {
  const FdLevel level(patch, kLargeWindow, kOneQ10);
  WindowVotes votes;
  const auto probe = [&](int x, int y) {
    votes.Add(FdClassifyWindow(level, search, x, y, kAlternateModel | kMeasureContrast), x, y,
              kLargeWindow);
  };
  for (auto [dx, dy] : {FbPoint{0, 0}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}}) {
    probe(kCentre + dx, kCentre + dy);
  }
  // If corner (3, 1) leads, the next probe is (2, 1), and if the corner still leads after that,
  // (3, 2) follows.
  if (votes.sum > 1) {
    probe(kCentre, votes.best.y);
    probe(votes.best.x, kCentre);
  }
  return votes;
}

// Rescores the detection on an upright copy, and nudges it toward the best window there.
FbStatus LookAgain(const Detector& detector, Detection& detection) {
  const Patch patch = Patch::Allocate(detector.heap, kPatchSide, kPatchSide);
  if (!patch) return kFbNoMemory;
  ResampleUpright(detector, detection, patch.pixels());
  // The resampling has taken out the roll, so the search runs at roll 0 and keeps only the yaw.
  const WindowVotes votes =
      ProbePatch(patch.Integrate(detector.frame.picture), detector.Search({0, detection.pose.yaw}));
  if (votes.sum < UprightThreshold(detector.tuning.miss_budget)) return kFdNoFace;

  // The best window is off centre by at most one patch pixel each way. That offset is along the
  // axes of the upright patch, so it is turned by the roll to match the picture.
  const FbPoint nudge =
      TurnAbout({0, 0}, {votes.best.x - kCentre, votes.best.y - kCentre}, detection.pose.roll);
  detection.rect.x += nudge.x;
  detection.rect.y += nudge.y;
  // The nudge can push a box at the border outside the picture.
  detection.rect = FbRectClip(detection.rect, detector.bounds().width, detector.bounds().height);
  detection.score = votes.sum;
  detection.window_hits = votes.count;
  return kFbOk;
}

}  // namespace

FbStatus FdRecordDetection(Detector& detector, const Detection& detection) {
  const FbRect rect = detection.rect;
  if (!FbRectInside(rect, detector.bounds().width, detector.bounds().height)) return kFbBadArgument;
  Detection verified = detection;
  if (NeedsSecondLook(detector, detection)) {
    if (FbStatus status = LookAgain(detector, verified)) return status;
  }

  HeapPtr<Face> face = HeapNew<Face>(detector.heap);
  if (!face) return kFbNoMemory;
  face->pass = detection.pose;
  face->reportRoll = detection.pose.roll;
  face->reportYaw = detection.pose.yaw;
  // The reported and previous boxes start from the detection as it came in; the nudged box goes to
  // det_rect alone.
  face->first_rect = face->track.report_rect = face->track.prev_rect = rect;
  face->ref_area = Area(rect);
  face->det_rect = verified.rect;
  face->score = verified.score;
  face->weight = std::min(verified.score, kFullWeight);
  face->window_hits = verified.window_hits;
  face->found_locally = detection.found_locally;
  // IsReportable wants more than one hit in video, so starting at 2 reports the face in its first
  // frame.
  face->hits = detector.settings.Has(kFdFlagConfirmAtOnce) ? 2 : 1;
  face->colour =
      MeasureColourModel(detector.frame.picture, rect, detector.settings.Has(kFdFlagColour));
  // The list takes over the face here, which is why the smart pointer lets go of it.
  detector.faces.Append(*face.release());
  detector.face_added = true;
  return kFbOk;
}

}  // namespace vxcam::face
