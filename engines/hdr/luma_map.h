// The small maps that steer the merge and the overlay.
#pragma once

#include "engines/hdr/kernels.h"
#include "engines/hdr/stage_context.h"

namespace vxcam::hdr {

// The box size, in map pixels, for `percent` of the frame's mean side.
inline int BoxSizeFor(const HdrStageContext& context, const FbImage& frame, int percent) {
  return (percent * ((frame.width + frame.height) >> 1) / 100) >> context.scale_shift;
}

// curve[luma] at the map's scale, under three box filters that approach a Gaussian. Empty when
// memory runs out.
OwnedPlane SmoothLumaMap(const HdrStageContext& context, const FbImage& frame, const Curve& curve,
                         int box_size);

}  // namespace vxcam::hdr
