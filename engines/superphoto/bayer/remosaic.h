// A mosaic from full colour.
#pragma once

#include "engines/superphoto/bayer/bayer_image.h"

namespace vxcam::superphoto {

// Fills a mosaic of any size by bilinear sampling. Its corners map to pixels (2, 2) and
// (width - 3.5, height - 3.5) of `rgb`, which leaves out a demosaic's coarse border. A source below
// 2 x 2 writes nothing.
void vdResampleRGB48ToBayer(ConstRgb48 rgb, Mosaic mosaic);

}  // namespace vxcam::superphoto
