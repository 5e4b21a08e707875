// The passes of the chroma denoiser, each over a band of grid rows. A sample's weight is the
// product of three: for its differences in luma, U and V from the unfiltered pixel.
#pragma once

#include "engines/superphoto/denoise/cross_weights.h"
#include "engines/superphoto/denoise/range_denoise.h"

namespace vxcam::superphoto {

// For luma, U and V.
using ChromaWeights = std::array<CrossWeights, 3>;

struct ChromaPass {
  ConstPlane luma_source;  // both a whole multiple of the chroma's size
  ConstPlane luma_guide;
  UvPair<ConstPlane> guide;
  UvPair<ConstGrid> source;
  int spacing;  // even, in pixels
  ChromaWeights weights;
  ChromaWeights wide_weights;  // where the mask is 5 or more
  ConstPlane mask;
};

// Filters each grid point from the cross around it.
void vdDenoiseChromaGridPass(const ChromaPass& pass, UvPair<Grid> destination, Range rows);

// Filters the four pixels of each cell from the same cross. The destination may be the guide.
void vdDenoiseChromaFinalPass(const ChromaPass& pass, UvPair<Plane> destination, Range rows);

}  // namespace vxcam::superphoto
