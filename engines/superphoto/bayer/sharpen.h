// Sharpening of a mosaic, each colour on its own lattice.
#pragma once

#include "engines/superphoto/bayer/bayer_image.h"

namespace vxcam::superphoto {

// In place: adds `amount` times a sample's distance from the mean of the four nearest of its
// colour. The outer two rows and columns stay. False, with nothing changed, when memory runs out.
[[nodiscard]] bool vdSharpenBayer16(Mosaic mosaic, float amount);

}  // namespace vxcam::superphoto
