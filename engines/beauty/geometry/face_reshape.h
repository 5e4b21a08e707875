// The face-reshaping feature.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// The nodes of the grid over the image: 20 to 50 along its longer side, the more the
// smaller the smallest face is.
Size ReshapeGridSize(const RetouchContext& context);

// Narrows the cheeks and jaw of every face that has a Jaw. Returns kFbOk, or:
//   kFbNothingDone  level 0, no such face, or an image too elongated for a grid
//   kFbNoMemory     no memory for the grid, or later on; the faces before stay reshaped
//   kFbBadArgument  a 4:4:4 image
FbStatus FbFaceReshape(const RetouchContext& context);

}  // namespace vxcam::beauty
