// Where a scene moves against its dominant motion, going by the matches nearest to each place.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/registration/ransac.h"

namespace vxcam::superphoto {

struct MaskRecipe {
  float scale;    // from the matches' pixels to the mask's
  int block;      // one vote decides a square of this many pixels a side
  uint8_t level;  // of a moving pixel; the others are 0
  int smoothing;  // the side of the final box filter
};

// A place moves unless four of its seven nearest matches follow the dominant motion. Returns the
// number of moving pixels before the smoothing, or -1 when memory runs out.
int PaintMotionMask(const DominantMotion& found, MaskRecipe recipe, Plane mask, int threads);

// Weight images and mask both count from 0, full trust, to `top`, none. Multiplies an image's trust
// by that of the mask, which may be coarser.
void ApplyMotionMask(ConstPlane mask, int top, Plane weights);

}  // namespace vxcam::superphoto
