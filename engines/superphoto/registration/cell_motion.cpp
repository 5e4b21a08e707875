// From corners on the reference to a frame's grid of motions and its small, aligned copy.
#include "engines/superphoto/registration/cell_motion.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/registration/harris.h"
#include "engines/superphoto/registration/tracking.h"
#include "engines/superphoto/warp/affine_warp.h"

namespace vxcam::superphoto {
namespace {

constexpr int kCoarseCorners = 200;
constexpr int kFineCorners = 800;
constexpr TrackWindow kCoarseWindow{5, 5};
// A cell's radius comes from the width alone, so a finer grid moves the centres closer together
// and does not shrink the neighbourhoods.
constexpr int kRadiiPerWidth = 5;

// Everything that the cells of a frame have in common.
struct CellFitter {
  // Const, yet it writes through the spans in `cells`. Each call touches just its own cell's
  // entries, which lets threads share one fitter as long as no cell is given out twice. A rejected
  // cell still gets a motion stored.
  LocalMotion Fit(int cell) const {
    const MatchRegion region =
        CellRegion(cells.shape, cell, width, height, settings.marginX, settings.marginY);
    const LocalMotion local = vdEstimateLocalAffine(pairs, region, error_factor);
    cells.Set(cell, local.motion);
    cells.errors[cell] = local.accepted() ? local.error : kNoFitError;
    return local;
  }

  Matches pairs;
  float error_factor;
  // Held by reference, so the settings must outlive the fitter.
  const MotionSettings& settings;
  CellMotions cells;
  int width;
  int height;
};

// Reads the motion stored for the cell, so the cell must have been fitted or filled in before.
void WarpCurrentCell(const _VDOFRegistration& tracker, const MotionSettings& settings,
                     CellMotions cells, int cell, Plane destination, Plane mask) {
  const ConstPlane frame = tracker.current.image;
  const int scale = vdGetMotionScale(frame.width, frame.height, settings.algorithm);
  // The scale is a power of two and its logarithm is the number of halvings: 4 takes two.
  WarpCell(tracker.current.Halved(FbLog2(scale)), scale, {cells.inverse[cell], cells.forward[cell]},
           cells.shape, cell, destination, mask);
}

}  // namespace

int vdGetDetectionLevel(int width, int height, _VDMULTISHOTALGORITH algorithm) {
  // A width of 1500 gives -1, 3000 gives 0 and 5000 gives 1. Here a tall image is judged by its
  // shorter side, unlike below.
  if (algorithm != _VDMULTISHOTALGORITH::kCoarseMotion) return (width > 2000) + (width > 4000) - 1;
  const int longer = std::max(width, height);
  return (longer > 1000) + (longer > 2000) + (longer > 4000) - 1;
}

int vdGetMotionScale(int width, int height, _VDMULTISHOTALGORITH algorithm) {
  const int shorter = std::min(width, height);
  if (algorithm == _VDMULTISHOTALGORITH::kMultiExposure) {
    return shorter <= 1280 ? 1 : shorter <= 2560 ? 2 : 4;
  }
  return algorithm == _VDMULTISHOTALGORITH::kCoarseMotion && shorter >= 2500 ? 8 : 4;
}

MatchRegion CellRegion(GridShape shape, int cell, int width, int height, int margin_x,
                       int margin_y) {
  const auto centre = [](int index, int count, int extent, int margin) {
    // The centre of the cell within the margins. For an extent of 1000, a margin of 200 and 4
    // columns, column 1 is centred at 100 + 200 * 1.5 = 400. The double keeps the division from
    // truncating.
    return SaturateCast(margin / 2 + double(extent - margin) / count * (index + 0.5));
  };
  return {centre(cell % shape.columns, shape.columns, width, margin_x),
          centre(cell / shape.columns, shape.rows, height, margin_y),
          (width - margin_x) / kRadiiPerWidth};
}

bool vdPrepareReferenceTracking(ConstPlane reference, _VDOFRegistration& tracker,
                                const MotionSettings& settings) {
  vdSetOFReference(reference, tracker);
  if (settings.coarseTracking) tracker.window = kCoarseWindow;
  // Must come before the detection below, which takes its threshold from this flag.
  if (settings.trackingEnabled) tracker.relaxedThresholds = true;

  const int level = vdGetDetectionLevel(reference.width, reference.height, settings.algorithm);
  // Level -1 is no halving. A plain 3000 pixel wide reference has level 0, so coarse tracking
  // searches it after two halvings.
  const int halvings = level + 1 + settings.coarseTracking;
  const std::optional count = vdDetectHarrisSingle(
      tracker.reference.Halved(halvings), tracker.refPoints,
      HarrisThreshold(tracker.relaxedThresholds),
      settings.coarseTracking ? kCoarseCorners : kFineCorners, settings.threads);
  // Failure is stored as no points, but the return value still tells it from an image without
  // corners.
  tracker.numStoredPoints = count.value_or(0);
  for (int i = 0; i < tracker.numStoredPoints; ++i) {
    // Corners were found on the reduced image; after two halvings they are multiplied by 4 to
    // reach full-size coordinates. Both lists get the same values.
    tracker.storedPoints[i] = tracker.refPoints[i] = tracker.refPoints[i] * float(1 << halvings);
  }
  return count.has_value();
}

int vdEstimateCellMotion(_VDOFRegistration& tracker, const MotionSettings& settings,
                         ConstPlane frame, Plane small_image, Plane mask, CellMotions cells) {
  const bool strict = !settings.tolerateBadFrames;
  // Tested before tracking, so a poor reference leaves the tracker as it was. The second test
  // follows tracking but still precedes the first write to `cells`.
  if (strict && TooFewPoints(tracker.numStoredPoints)) return -1;
  vdTrackOFFrame(tracker, frame, settings.threads);
  if (strict && TooFewPoints(tracker.pointCount)) return -1;

  PointList<_VDMatch> room;
  const CellFitter fitter{tracker.Pairs(room), tracker.errorFactor, settings, cells,
                          frame.width,         frame.height};
  // Ranges may run on different threads, and each adds to this one count.
  std::atomic<int> accepted = 0;
  ForEachRange(cells.shape.cells(), settings.threads, [&](Range range) {
    for (int cell = range.first; cell <= range.last; ++cell) {
      accepted += fitter.Fit(cell).accepted();
      // Has to follow the fit of the same cell, whose motion it reads back from `cells`. A
      // rejected cell is warped too.
      if (!strict) WarpCurrentCell(tracker, settings, cells, cell, small_image, mask);
    }
  });
  return accepted;
}

int solveMotionWithLMS(Matches pairs, float error_factor, const MotionSettings& settings,
                       CellMotions cells, int width, int height) {
  const CellFitter fitter{pairs, error_factor, settings, cells, width, height};
  int accepted = 0;
  for (int cell = 0; cell < cells.shape.cells(); ++cell) accepted += fitter.Fit(cell).accepted();
  return accepted;
}

void WarpCell(ConstPlane reduced, int scale, const MotionPair& motion, GridShape shape, int cell,
              Plane destination, Plane mask) {
  if (!reduced || !destination) return;
  const int column = cell % shape.columns, row = cell / shape.columns;
  // Corners are inclusive. A width of 100 in 3 columns gives 0 to 32, 33 to 65 and 66 to 99: no
  // gaps and no overlap, so cells warped at once write to separate places.
  const _VDRect rect{column * reduced.width / shape.columns, row * reduced.height / shape.rows,
                     (column + 1) * reduced.width / shape.columns - 1,
                     (row + 1) * reduced.height / shape.rows - 1};
  // The motion is in full-size pixels. At scale 4 a shift of 8 becomes 2.
  const MotionPair small = AtScale(motion, 1 / float(scale));
  vdWarpAffineGray(reduced, destination, mask, small.forward, small.inverse, &rect);
}

void vdWarpFrameByCells(_VDOFRegistration& tracker, const MotionSettings& settings,
                        ConstPlane frame, Plane small_image, CellMotions cells) {
  // WarpCurrentCell takes its image from the tracker, so the frame must be set before any cell is
  // warped.
  tracker.SetCurrent(frame);
  ForEachRange(cells.shape.cells(), settings.threads, [&](Range range) {
    for (int cell = range.first; cell <= range.last; ++cell) {
      WarpCurrentCell(tracker, settings, cells, cell, small_image, {});
    }
  });
}

}  // namespace vxcam::superphoto
