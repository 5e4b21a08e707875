// Where the crescent goes under an eye.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

struct Placement {
  OwnedPlane mask;   // 255 within the turned box and 0 around it; of the rectangle's size
  FbRect rect = {};  // all four fields even; it may reach out of the image
};

// A box of 3/2 x 3/4 of the eye's square that begins at 3/4 of its height, turned clockwise by
// `angle` about the square's centre. kFbBadArgument for a square too small to give a box, or
// kFbNoMemory; `placement` is then empty.
[[nodiscard]] FbStatus FbTemplatePlace(FbHeap* heap, FbRect eye, int angle, Placement& placement);

}  // namespace vxcam::beauty
