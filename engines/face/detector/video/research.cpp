/*
 * Repeats a local detection for one known face over a short list of poses and stops at the first
 * success. The plan's constructor fills the list, and Add leaves out duplicates and views that the
 * settings turn off. A detection is then settled against the known face by FdResolveOverlap.
 * Finding nothing is not an error here, so the caller gets kFbOk for it as well.
 */
#include "engines/face/detector/video/research.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/scene.h"
#include "engines/face/detector/video/local_search.h"
#include "engines/face/detector/video/stabiliser.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// A face with more hits, and lately seen, is recognised on less evidence.
constexpr uint32_t kTrustedHits = 4;
constexpr int kLongestTrustedMiss = 2;

constexpr uint32_t kSettledEyesAge = 6;  // frames
constexpr int kLeastWideStep = 5;

// The eye line shows a tilt before the cascade of the old roll fails.
int LikeliestRoll(const Face& face) {
  const bool eyes_tell = face.frontal() && face.miss_count <= 1 &&
                         face.track.age_frames >= kSettledEyesAge &&
                         std::abs(face.pass.roll - face.reportRoll) <= kMaxEyeTilt;
  return eyes_tell ? SnapRoll(face.reportRoll) : face.pass.roll;
}

bool SearchesView(const Settings& settings, int yaw) {
  return yaw == 0 || !settings.Has(std::abs(yaw) == 45 ? kFdFlagNoHalfProfiles : kFdFlagNoProfiles);
}

FbStatus SearchAround(Detector& detector, const Face& face, FbRect square) {
  const SearchPlan plan(face, detector.settings, detector.steps.refine);
  // The face's own highlights, not the scene's, say how much contrast to expect.
  const int scene_shift =
      std::exchange(detector.stats().flat_shift, FlatShift(face.colour.luma.high));
  FbStatus status = kFdNoFace;
  for (const auto [pose, step] : plan.attempts()) {
    status = FdDetectLocal(detector, square, pose, step, plan.relaxed());
    if (status == kFbOk || status == kFbNoMemory) break;
  }
  // The loop breaks instead of returning, so that the scene's value is put back on success and on
  // failure alike.
  detector.stats().flat_shift = scene_shift;
  return status;
}

}  // namespace

SearchPlan::SearchPlan(const Face& face, const Settings& settings, int step) {
  const auto [roll, yaw] = face.pass;
  const int first_roll = LikeliestRoll(face);
  relaxed_ =
      first_roll == roll && face.hits > kTrustedHits && face.miss_count <= kLongestTrustedMiss;

  Add(settings, {{first_roll, 0}, step});
  Add(settings, {{roll, 0}, step});
  Add(settings, {{roll, yaw}, step});
  if (SearchesView(settings, yaw)) {
    // A half profile is followed by the full one on the same side, and a full one by the half: 45
    // gives 90, and -90 gives -45. A yaw of 0 gives an attempt that is already listed.
    Add(settings, {{roll, std::abs(yaw) == 45 ? 2 * yaw : yaw / 2}, step});
  }
  // A step of 2 becomes 5 and one of 3 becomes 6, while a step of 1 is kept.
  const int wide_step = step == 1 ? 1 : std::max(2 * step, kLeastWideStep);
  for (const int next : {NextRoll(roll, -1), NextRoll(roll, 1)}) {
    Add(settings, {{next, IsRightAngle(next) ? yaw : 0}, wide_step});
  }
  for (const int view : {45, -45, 90, -90}) Add(settings, {{roll, view}, step});
}

// What has failed once would fail again.
void SearchPlan::Add(const Settings& settings, Attempt attempt) {
  if (SearchesView(settings, attempt.pose.yaw) && std::ranges::count(attempts(), attempt) == 0) {
    attempts_[count_++] = attempt;
  }
}

FbStatus FdResearchFace(Detector& detector, Face& face) {
  const TraceScope trace(__func__);
  const FbRect square = FdSquareBox(detector.bounds(), ExpectedRect(face));
  const ScopedFrameSwap swap(detector, detector.converted_roi);
  // A scan region converted for this frame already takes in the known faces, so the surroundings
  // of this one are prepared only without it.
  if (!detector.converted_roi &&
      !FdPrepareScan(detector, LocalSearchRegion(detector.bounds(), square), ScanKind::kLocal)) {
    return kFbOk;
  }
  const FbStatus status = SearchAround(detector, face, square);
  if (status == kFbOk) FdResolveOverlap(detector.faces, face, detector.settings.flags, {});
  return status == kFbNoMemory ? status : FbStatus{kFbOk};
}

}  // namespace vxcam::face
