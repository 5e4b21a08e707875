#include "engines/face/detector/video/interleaved_scan.h"

#include <bitset>

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/scan.h"
#include "engines/face/detector/video/local_search.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// With no face to follow there is time for a close search.
constexpr int kIdleStep = 2;

int ScanStep(const Detector& detector) {
  return detector.faces.empty() ? kIdleStep : detector.steps.coarse;
}

// Where the step is wider than a window can bridge, each scan lays its grid a little further on.
FbRect RegionFor(const Detector& detector, const ScalePair& pair, int step) {
  const int side = MulQ10(pair.window_size, pair.first);
  const ScanSchedule& schedule = detector.schedule;
  const bool unlikely = detector.settings.Has(kFdFlagSizeRange) && schedule.size_range &&
                        !schedule.size_range->Contains(side);
  if (unlikely || IsTooSmallForScene(pair, detector.stats())) return {};

  const FbRect region = detector.frame.integrals.region;
  const FbPoint margin = WindowGrid(detector.variant, region, side, step).margin;
  const int columns = DivideRoundingUp(detector.steps.coarse, margin.x);
  const int rows = DivideRoundingUp(detector.steps.coarse, margin.y);
  const int dx = margin.x < step ? step * (schedule.grid_phase % columns) / columns : 0;
  const int dy = margin.y < step ? step * (schedule.grid_phase / rows) / rows : 0;
  return {region.x + dx, region.y + dy, region.width - dx, region.height - dy};
}

FbStatus ScanShare(Detector& detector, FdPose pose) {
  // The count goes by the step at the outset, although the first face widens it.
  const int counted_step = ScanStep(detector);
  const auto windows_of = [&](const ScalePair& pair) {
    return FdCountWindows(detector.variant, counted_step, pair,
                          RegionFor(detector, pair, counted_step));
  };
  int64_t windows = 0;
  for (const ScalePair& pair : detector.scales.pairs()) windows += windows_of(pair);
  const WindowShare share =
      ShareOfFrame(windows, detector.frames_since_full, detector.tuning.scan_interval,
                   detector.tuning.scan_effort);
  int64_t pair_end = 0;
  for (const ScalePair& pair : detector.scales.pairs()) {
    const int64_t pair_start = std::exchange(pair_end, pair_end + windows_of(pair));
    const int64_t first = std::max(share.start, pair_start);
    const int64_t end = std::min(share.start + share.count, pair_end);
    if (first >= end) continue;
    if (detector.face_count >= detector.settings.max_detections) break;
    const int step = detector.steps.scan = ScanStep(detector);
    const FdPose poses[] = {PoseForWindow(pose, pair.window_size)};
    const GridSlice slice = {int(first - pair_start),
                             end == pair_end ? INT32_MAX : int(end - first)};
    if (FbStatus status =
            FdScanScale(detector, pair, RegionFor(detector, pair, step), poses, slice)) {
      return status;
    }
  }
  return kFbOk;
}

FdPose TurnedWithCamera(const Detector& detector, FdPose pass) {
  return {WrapDegrees(pass.roll + detector.schedule.base_roll), pass.yaw};
}

FbStatus ScanExhaustively(Detector& detector) {
  for (const FdPose pass : detector.passes.poses) {
    const FdPose poses[] = {TurnedWithCamera(detector, pass)};
    if (FbStatus status = FdScanScalePairs(detector, poses)) return status;
  }
  return kFbOk;
}

// A scan that does not skip the faces it has found finds them many times over.
FbStatus Merged(Detector& detector, FbStatus status) {
  if (detector.tuning.scan_over_faces) FdMergeDetections(detector.faces);
  return status;
}

}  // namespace

WindowShare ShareOfFrame(int64_t windows, int frame, int interval, int effort) {
  const int first_frame = effort / 100;
  if (frame >= interval) return {};
  if (interval == 1) return {0, windows};
  if (frame < first_frame) return {};

  // The frames that are wholly free take equal shares, and the first takes what that leaves.
  const int free_time = 100 * interval - effort;
  const int free_frames = free_time / 100;
  const int64_t each = free_frames > 0 ? windows * 100 / free_time : 0;
  const int64_t opening = windows - each * (interval - 1 - first_frame);
  if (frame == first_frame) return {0, opening};
  return {opening + each * (frame - first_frame - 1), each};
}

FbStatus FdScanInterleaved(Detector& detector, FdPose pose) {
  const FbStatus status = ScanShare(detector, pose);
  return detector.progress.Step(1) ? FbStatus{kFbAborted} : status;
}

FbStatus ScanForNewFaces(Detector& detector, FdPose pose) {
  const TraceScope trace(__func__);
  if (detector.tuning.exhaustive_scan) return Merged(detector, ScanExhaustively(detector));
  FbStatus status = Merged(detector, FdScanInterleaved(detector, pose));

  std::bitset<std::size(kRollCircle)> scanned;
  scanned[RollIndex(pose.roll)] = true;
  const std::span<const FdPose> passes = detector.passes.poses.span();
  int spare = detector.effort.timing_active ? detector.effort.extra_angles : 0;
  for (size_t i = 1; i <= passes.size() && spare > 0 && status == kFbOk; ++i) {
    const FdPose pass = passes[(detector.schedule.pass + i) % passes.size()];
    if (scanned[RollIndex(pass.roll)]) continue;
    scanned[RollIndex(pass.roll)] = true;
    status = Merged(detector, FdScanInterleaved(detector, TurnedWithCamera(detector, pass)));
    --spare;
  }
  return status;
}

}  // namespace vxcam::face
