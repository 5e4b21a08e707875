// Enters a detection in the face list, after a second look at doubtful ones.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

struct Detection {
  FbRect rect;
  FdPose pose;
  int score;
  int window_hits;
  bool found_locally = false;
};

// kFdNoFace when the second look rejects it; kFbBadArgument when it is not inside the picture.
FbStatus FdRecordDetection(Detector& detector, const Detection& detection);

}  // namespace vxcam::face
