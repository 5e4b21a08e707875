// The frame loop around the registration.
#include "engines/superphoto/core/motion.h"

#include "engines/superphoto/registration/feature_motion.h"
#include "engines/superphoto/registration/rank.h"
#include "engines/superphoto/resize/halving.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

// Cell errors, in pixels.
constexpr float kErrorAboveMedian = 1.2f;
constexpr float kLargestError = 5;
constexpr float kLargestLenientError = 8;

// Lends the burst's own lists to the stereo solver and takes over the reference, merge count and
// valid rectangle that it settles on. A negative result leaves those three as they were, so that
// the caller can fall back to the one-camera road.
bool RegisterTwoCameras(Burst& burst) {
  ByPosition<ConstPlane> lumas;
  std::ranges::transform(burst.frames, lumas.begin(), &Frame::y);
  StereoBurst stereo;
  stereo.frames = std::span(lumas).first(burst.frames.size());
  stereo.stereoRefIndex = burst.refIndex;
  stereo.frameSlots = burst.frameSlots;
  stereo.inverseGrids = burst.inverseGrids;
  stereo.forwardGrids = burst.forwardGrids;
  stereo.mergeFrames = burst.mergeFrames;
  stereo.sameCameraFlags = burst.sameCameraFlags;
  stereo.frameWeightImages = burst.weightImages;

  _VDOFRegistration& tracker = *burst.engine.registration;
  tracker.UsePyramidMemory(burst.engine.workBuffer.data());
  const int reference = solveStereoMotions(tracker, MotionSettingsOf(burst.engine), stereo);
  if (reference < 0) return false;
  burst.refIndex = reference;
  burst.mergeCount = stereo.mergeCount;
  burst.validRect = stereo.validRect;
  // `lumas` ends with this call, so the view of it is cleared before the rest moves into the
  // burst.
  stereo.frames = {};
  burst.stereo = std::move(stereo);
  // The solver may have picked another reference, so the tracker is set up again, after refIndex
  // has been updated.
  vdSetOFReference(burst.reference().y, tracker);
  return true;
}

}  // namespace

// A single frame counts as success without any tracking. The one-camera road also serves as the
// fallback when the stereo solver fails.
bool RegisterToReference(Burst& burst) {
  const TraceScope trace(__func__);
  if (burst.frames.size() < 2) return true;
  const bool two_cameras = burst.engine.switches.stereoMotion && !burst.engine.setup.bayer();
  if (!two_cameras || !RegisterTwoCameras(burst)) {
    if (!vdPrepareReferenceTracking(burst.reference().y, burst.engine)) return false;
    vdEstimateFrameMotions(burst);
  }
  // No frame is kept out of mercy here: if all of them err by 5 pixels or more, mergeCount drops
  // to 0 and the reference stands alone.
  vdRejectMisregisteredFrames(burst, true, false);
  // The reference has not moved, whatever a refused frame has left in its place.
  vdSetIdentityGrids(burst.forwardGrids[burst.mergeCount], burst.inverseGrids[burst.mergeCount]);
  return true;
}

bool vdPrepareReferenceTracking(ConstPlane reference, Engine& engine) {
  const TraceScope trace(__func__);
  engine.registration->UsePyramidMemory(engine.workBuffer.data());
  return vdPrepareReferenceTracking(reference, *engine.registration, MotionSettingsOf(engine));
}

void vdEstimateFrameMotions(Burst& burst) {
  const TraceScope trace(__func__);
  const MotionSettings settings = MotionSettingsOf(burst.engine);
  burst.mergeCount = 0;
  for (int frame = 0; frame < std::ssize(burst.frames); ++frame) {
    if (frame == burst.refIndex) continue;
    const ConstPlane luma = burst.frames[frame].y;
    // The position advances only when a frame is accepted, so the next frame overwrites the cells
    // of a refused one. With reference 0 and frame 2 refused, frames 1 and 3 end up at positions 0
    // and 1.
    const int next = burst.mergeCount;
    const CellMotions cells{burst.frameSlots[next], burst.inverseGrids[next],
                            burst.forwardGrids[next]};
    vdEstimateCellMotion(*burst.engine.registration, settings, luma, burst.weightImages[next], {},
                         cells);
    if (vdCheckGridCoverage(cells.inverse, {}, luma.width - 2, luma.height - 2, burst.validRect, 1))
      burst.mergeFrames[burst.mergeCount++] = frame;
  }
}

void vdRejectMisregisteredFrames(Burst& burst, bool keep_all_if_all_bad, bool lenient) {
  if (burst.mergeCount == 0) return;
  ByPosition<float> room;
  const std::span errors = std::span(room).first(burst.mergeCount);
  // One figure per frame, taken high among its cell errors, so that a few bad cells do not condemn
  // it.
  for (size_t i = 0; i < errors.size(); ++i) errors[i] = vdUpperQuartileFloat(burst.frameSlots[i]);

  // Errors of 1, 1.4 and 3 have the median 1.4, so the limit is 2.6 and the third frame goes. For
  // 4.5, 4.6 and 5.2 the cap of 5 applies instead of 5.8.
  const float limit = std::min(vdMedianFloat(errors) + kErrorAboveMedian,
                               lenient ? kLargestLenientError : kLargestError);
  // The smallest error is never above the median, so it can reach the limit only through the cap,
  // when every frame is bad.
  if (keep_all_if_all_bad && std::ranges::min(errors) >= limit) return;
  burst.KeepIf([&](int position) { return errors[position] < limit; });
}

// Works on a copy of the settings, so the stricter rule does not outlast the call. The tracker
// must already hold the reference.
int vdEstimateMotionWithRS(Engine& engine, ConstPlane frame, Plane mask, CellMotions cells) {
  MotionSettings strict = MotionSettingsOf(engine);
  strict.tolerateBadFrames = false;
  _VDOFRegistration& tracker = *engine.registration;
  if (!engine.switches.stereoMotion)
    return vdEstimateCellMotion(tracker, strict, frame, {}, {}, cells);

  MotionPair motion;
  // The error goes straight into cell 0, while the motion is stored there only on success.
  if (SolveMotionWithRS(tracker, strict, frame, mask, cells.errors[0], motion) < 0) return -1;
  cells.Set(0, motion);
  return 1;
}

void vdWarpHalfFrameCells(const Engine& engine, std::array<ConstPlane, 2> sources,
                          std::array<Plane, 2> destinations, CellMotions cells) {
  for (const int i : {0, 1}) {
    // Both planes use the same scratch area, so the first must be warped completely before the
    // second is halved.
    const Plane quarter = engine.Scratch(SizeOf(sources[i]) / 2);
    vdPyramidDownHalf(sources[i], quarter);
    ForEachRange(cells.shape.cells(), engine.threads(), [&](Range range) {
      for (int cell = range.first; cell <= range.last; ++cell) {
        const MotionPair motion{cells.inverse[cell], cells.forward[cell]};
        // Halving a half-size plane leaves a quarter of the frame's width, 1000 of 4000 pixels,
        // hence the 4.
        WarpCell(quarter, 4, motion, cells.shape, cell, destinations[i], {});
      }
    });
  }
}

}  // namespace vxcam::superphoto
