// Stacks one to ten frames into a 16-bit mosaic whose 2 x 2 quads start and end with green.
//
// The grids map the whole output, whatever its size, into the frames. The promises of warp_merge.h
// hold here too; outside a frame a site reads the nearest one of its own colour.
#pragma once

#include "engines/superphoto/merge/job.h"

namespace vxcam::superphoto::inline merge {

using BayerList = PlaneListOf<uint16_t>;
using BayerMergeJob = WarpMergeJobOf<uint16_t>;

// With `upscale`, as the engine calls it, each colour is interpolated on its own lattice. Without,
// the nearest 2 x 2 quads of all frames but the reference are averaged.
void warpAllAndMapRawBayer(BayerList mosaics, WeightImages weights, TransformGrids forward_grids,
                           int threads, bool upscale);

// The frames hold three samples a pixel and count their width in samples. The reference is left
// out. Writes nothing without `upscale`.
void warpAllAndMapRGB2Bayer(BayerList rgb_frames, WeightImages weights,
                            TransformGrids forward_grids, int threads, bool upscale);

}  // namespace vxcam::superphoto::inline merge
