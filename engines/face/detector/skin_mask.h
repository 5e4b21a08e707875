// Where a frame has the colour of skin, at half resolution.
#pragma once

#include "engines/face/detector/frame.h"

namespace vxcam::face {

// Classifies the blocks of `picture.mask_rect`, if the mask is enabled. Blown-out pixels count as
// skin, because they have lost their colour.
void FdBrightnessMask(FramePicture& picture);

// Integrates the mask over the same blocks. Unless `measure`, the coverage figures say "all skin".
void IntegrateMask(Frame& frame, bool measure);

// True when the blocks to the right of and below `corner` weigh at least `least`; false when they
// leave the plane.
inline bool FdMaskBoxTest(ConstIntegralPlane sums, FbPoint corner, int width, int height,
                          int64_t least) {
  if (corner.x + width >= sums.width || corner.y + height >= sums.height) return false;
  const uint32_t* top = &sums.At(corner.x, corner.y);
  const uint32_t* bottom = &sums.At(corner.x, corner.y + height);
  return bottom[width] - bottom[0] - top[width] + top[0] >= least;
}

}  // namespace vxcam::face
