// The search of one still picture, from its statistics to its finished faces.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Follows FdPrepareDetection. After an error or an abort, the faces found so far are in the list.
FbStatus SearchStill(Detector& detector);

}  // namespace vxcam::face
