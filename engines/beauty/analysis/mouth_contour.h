// Traces both lips and the gap between them by their redness.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/prepared_image.h"

namespace vxcam::beauty {

// The face is in image coordinates. kFbNothingDone when it has no eye squares or no lips show;
// kFbBadArgument when it does not fit the image or its mouth has no size; kFbNoMemory. `contours`
// is replaced whenever lips were traced, and is valid exactly after kFbOk.
FbStatus FbMouthContour(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                        FbMouthContourRecord* contours);

}  // namespace vxcam::beauty
