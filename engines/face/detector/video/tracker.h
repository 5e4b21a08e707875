// One frame of video: finds the known faces again, looks for new ones, and follows the rest.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Follows FdPrepareDetection. An abort skips the searches that remain, and a lack of memory loses
// one detection; either is returned, and the face list is brought up to date all the same.
FbStatus FdTrackFaces(Detector& detector);

}  // namespace vxcam::face
