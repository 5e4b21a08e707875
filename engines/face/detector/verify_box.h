// Judges by its eyes whether a box that the caller names shows a face.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// A still picture of the last one's size is taken to be that picture. `score` is written unless the
// request is refused.
FbStatus FdDetectEx(Detector& detector, const FdDetectExRequest* request, int32_t* score);

}  // namespace vxcam::face
