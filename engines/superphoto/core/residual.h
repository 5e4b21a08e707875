// How much the frames of a merge still differ once they are aligned: mostly, their noise.
#pragma once

#include "engines/superphoto/merge/job.h"

namespace vxcam::superphoto {

// The median, over about 40 x 40 places of the list's output, of the frames' mean distance from the
// reference, in levels weighted by brightness. The list needs two frames or more. A frame does not
// count where its mask, if there are any, is set. Without CellGrid::kWhole only `rect` is sampled
// and the reference is read where it lies.
float vdEstimateResidualError(PlaneList list, WeightImages masks, TransformGrids forward_grids,
                              _VDRect rect, CellGrid cell_grid);

}  // namespace vxcam::superphoto
