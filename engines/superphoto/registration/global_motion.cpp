// Tracking and one fit to all points, in a single call.
#include "engines/superphoto/registration/global_motion.h"

#include "engines/superphoto/registration/tracking.h"

namespace vxcam::superphoto {

// Fits motions to points tracked into a new frame: one affine motion for all of them here, one for
// each cell in vdRegisterAndWarpCells. Both track first, because the pairs they then read from the
// tracker depend on it.
MotionPair vdTrackOFFrameAndFit(_VDOFRegistration& tracker, ConstPlane frame, int threads) {
  vdTrackOFFrame(tracker, frame, threads);
  PointList<_VDMatch> room;
  return vdEstimateGlobalAffine(tracker.Pairs(room));
}

int vdRegisterAndWarpCells(_VDOFRegistration& tracker, ConstPlane frame, Plane out, Plane mask,
                           CellMotions cells, int width, int height, int threads) {
  constexpr int kHalvings = 2;
  vdTrackOFFrame(tracker, frame, threads);
  // Leaves before mask, out or cells are touched.
  if (TooFewPoints(tracker.pointCount)) return -1;
  FillPlane(mask, 1);

  PointList<_VDMatch> room;
  const Matches pairs = tracker.Pairs(room);
  int warped = 0;
  for (int cell = 0; cell < cells.shape.cells(); ++cell) {
    // With no radius, the estimator falls back on all points.
    const MatchRegion centre = CellRegion(cells.shape, cell, width, height).WithRadius(0);
    const LocalMotion local = vdEstimateLocalAffine(pairs, centre, tracker.errorFactor);
    cells.Set(cell, local.motion);
    if (local.accepted()) {
      // 1 << 2 = 4 tells WarpCell how much smaller its source is; local.motion is passed unscaled.
      WarpCell(tracker.current.Halved(kHalvings), 1 << kHalvings, local.motion, cells.shape, cell,
               out, mask);
      ++warped;
    } else {
      // Comes after cells.Set, so that storing the motion cannot overwrite the mark.
      cells.inverse[cell](2, 2) = -1;
    }
  }
  return warped;
}

}  // namespace vxcam::superphoto
