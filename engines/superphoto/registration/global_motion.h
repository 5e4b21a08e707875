// Registration of a frame by a single motion, fitted to all its tracked points.
#pragma once

#include "engines/superphoto/registration/cell_motion.h"

namespace vxcam::superphoto {

MotionPair vdTrackOFFrameAndFit(_VDOFRegistration& tracker, ConstPlane frame, int threads);

// Judges the motion for each cell of a width x height image, and warps the accepted cells at a
// quarter of the size. `mask`, which may be empty, becomes 1 wherever nothing is written. A
// rejected cell's inverse ends in -1; `cells.errors` is not used. Returns the number of cells
// warped, or -1 when too few points can be tracked.
int vdRegisterAndWarpCells(_VDOFRegistration& tracker, ConstPlane frame, Plane out, Plane mask,
                           CellMotions cells, int width, int height, int threads);

}  // namespace vxcam::superphoto
