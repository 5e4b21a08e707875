// Shrinking by any factor, each pixel becoming the mean of the area that it covers.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::face::landmarks {

inline constexpr int kMaxShrunkWidth = 320;

// `shrunk` is not empty, on neither axis larger than `source`, and at most kMaxShrunkWidth wide.
void ShrinkByArea(ConstPlane source, Plane shrunk);

}  // namespace vxcam::face::landmarks
