// Finds the iris and the lids of one eye.
#pragma once

#include "engines/beauty/context/face_cache.h"

namespace vxcam::beauty {

// `square` lies in the image; `eye` is written in image coordinates. kFbNothingDone when there is
// no iris, or when there is one (`eye->found`) but no room for lids around it; kFbBadArgument for a
// square that is empty or far from square; kFbNoMemory.
FbStatus FbAnalyzeFaceJob(FbHeap* heap, Channel luma, FbRect square, int roll, FbEyeRecord* eye);

}  // namespace vxcam::beauty
