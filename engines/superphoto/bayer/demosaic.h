// Full colour from a mosaic.
#pragma once

#include "engines/superphoto/bayer/bayer_image.h"

namespace vxcam::superphoto {

// Completes green along edges, then red and blue under its guidance. `rgb` has the mosaic's number
// of pixels, and its samples come out in 0 ... 1023. Runs on the caller's thread. Returns 0; or 1,
// with nothing written, when memory runs out or the mosaic is below 4 x 3 or of odd width.
[[nodiscard]] int vdInterpolateBayerImage(ConstMosaic mosaic, Rgb48 rgb);

// A debug file: the width in pixels and the height as native 32-bit words, then the samples.
// Returns 0 or EOF.
int saveRGB(const char* path, ConstRgb48 rgb);

}  // namespace vxcam::superphoto
