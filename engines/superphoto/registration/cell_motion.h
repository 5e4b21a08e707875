// Registers the frames of a burst to its reference, by one affine motion for each cell of a grid.
// No result depends on the thread count.
#pragma once

#include "engines/superphoto/registration/affine_estimate.h"
#include "engines/superphoto/registration/grids.h"
#include "engines/superphoto/registration/tracker.h"

namespace vxcam::superphoto {

// What kind of burst the engine merges.
enum class _VDMULTISHOTALGORITH {
  kPlain = 0,  // sharpened as it is told, with no light second pass
  kSuperPhoto = 1,
  kMultiExposure = 2,
  kUnsmoothed = 3,  // the same as kPlain, and never softened
  kCoarseMotion = 4,
};

struct MotionSettings {
  _VDMULTISHOTALGORITH algorithm = _VDMULTISHOTALGORITH::kSuperPhoto;
  bool coarseTracking = true;     // 200 corners, not 800, from a smaller level, in smaller windows
  bool trackingEnabled = true;    // relaxes the thresholds for corners and for tracked points
  bool tolerateBadFrames = true;  // frames are fitted however few points they keep, and warped
  int marginX = 0;                // left out of the grid, half on each side
  int marginY = 0;
  int threads = 1;
};

// The pyramid level to look for corners on, before coarseTracking adds one; -1 is the image itself.
int vdGetDetectionLevel(int width, int height, _VDMULTISHOTALGORITH algorithm);

// How many times smaller than the frame its warped copy is: 1, 2, 4 or 8.
int vdGetMotionScale(int width, int height, _VDMULTISHOTALGORITH algorithm);

inline MotionPair AtScale(const MotionPair& motion, float factor) {
  return {AtScale(motion.inverse, factor), AtScale(motion.forward, factor)};
}

// In pixels, or kNoFitError for a rejected cell.
using CellErrors = std::array<float, kGridCells>;

// Where one frame's results go: an entry for each cell, row by row.
struct CellMotions {
  void Set(int cell, const MotionPair& motion) const {
    inverse[cell] = motion.inverse;
    forward[cell] = motion.forward;
  }

  std::span<float> errors;
  std::span<Transform> inverse;
  std::span<Transform> forward;
  GridShape shape = {};
};

// The smallest neighbourhood that a cell is fitted on.
MatchRegion CellRegion(GridShape shape, int cell, int width, int height, int margin_x = 0,
                       int margin_y = 0);

// Sets the reference and stores its corners, if it has any. False when memory runs out.
[[nodiscard]] bool vdPrepareReferenceTracking(ConstPlane reference, _VDOFRegistration& tracker,
                                              const MotionSettings& settings);

// Tracks the frame and fits its cells. Returns how many were accepted, or -1 with nothing written
// for a bad frame that is not tolerated. With tolerateBadFrames the frame is also warped, at the
// motion scale, into `small_image` and `mask` as by vdWarpAffineGray; either may be empty.
int vdEstimateCellMotion(_VDOFRegistration& tracker, const MotionSettings& settings,
                         ConstPlane frame, Plane small_image, Plane mask, CellMotions cells);

// The fit alone, on the calling thread, of pairs from width x height images.
int solveMotionWithLMS(Matches pairs, float error_factor, const MotionSettings& settings,
                       CellMotions cells, int width, int height);

// Warps one cell of `reduced`, which is `scale` times smaller than the images that the motion was
// fitted on. Different cells may be warped at the same time.
void WarpCell(ConstPlane reduced, int scale, const MotionPair& motion, GridShape shape, int cell,
              Plane destination, Plane mask);

// Makes the frame the tracker's current one and warps all its cells at the motion scale.
void vdWarpFrameByCells(_VDOFRegistration& tracker, const MotionSettings& settings,
                        ConstPlane frame, Plane small_image, CellMotions cells);

// Too few to fit a frame by, unless bad frames are tolerated.
constexpr bool TooFewPoints(int count) { return count < 5; }

}  // namespace vxcam::superphoto
