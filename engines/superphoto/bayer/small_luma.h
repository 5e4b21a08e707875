// The small gray images on which raw frames are registered.
#pragma once

#include "engines/superphoto/bayer/bayer_image.h"

namespace vxcam::superphoto {

// As sums of a 2 x 2 quad, plus 2.
struct Levels {
  int black;
  int white;
};

// The 0.1 % and 99.9 % points over one quad of every 16 x 16 tile.
Levels vdGetBayerMinAndMax(ConstMosaic mosaic);

// Sums blocks of 2 x 2 or 4 x 4 samples, as the widths' quotient says, and stretches the levels to
// 0 ... 255. False, with nothing written, for any other quotient. A burst's frames all take the
// levels of its reference, so that equal light gives equal gray.
[[nodiscard]] bool vdBayerToSmallY(ConstMosaic mosaic, Plane small, Levels levels);

}  // namespace vxcam::superphoto
