// Warps the frames of a burst onto the output, cell by cell, and takes their weighted mean.
//
// A merge allocates nothing, takes about 50 KB of stack on each thread and gives the same bytes
// for any thread count. Positions outside a frame read its edge. A job whose pieces do not fit
// together (see job.h) is logged and writes nothing.
#pragma once

#include "engines/superphoto/merge/job.h"

namespace vxcam::superphoto::inline merge {

enum class MergeMode {
  kWeighted = 0,  // through the merge tables
  kNearest = 1,   // the engine's default; takes no tables
  // A weight byte is the weight itself, and the reference has an image too. Up to ten frames.
  kFrameCount = 2,
  // In 2 x 2 blocks, through the first table. Two to ten frames, no upscaling, and no second list:
  // in other jobs only the border pass, if there is one, writes anything.
  kAlt = 3,
};

constexpr int WeightedFrames(MergeMode mode, int frame_count) {
  return mode == MergeMode::kFrameCount ? frame_count : frame_count - 1;
}

// `second_planes` may be empty. With `upscale` the frames are interpolated; without, their nearest
// pixels are taken.
void vdWarpMergeDispatch(PlaneList planes, PlaneList second_planes, WeightImages weights,
                         TransformGrids inverse_grids, TransformGrids forward_grids, _VDRect rect,
                         MergeTable table, MergeTable second_table, CellGrid cell_grid, int threads,
                         MergeMode mode, bool upscale);

inline constexpr auto& vdWarpMergePlanes = vdWarpMergeDispatch;

inline void vdWarpMergePlane(PlaneList planes, WeightImages weights, TransformGrids inverse_grids,
                             TransformGrids forward_grids, _VDRect rect, MergeTable table,
                             CellGrid cell_grid, int threads, MergeMode mode, bool upscale) {
  vdWarpMergeDispatch(planes, {}, weights, inverse_grids, forward_grids, rect, table, {}, cell_grid,
                      threads, mode, upscale);
}

}  // namespace vxcam::superphoto::inline merge
