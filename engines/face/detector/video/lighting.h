// Chooses the tone table and the skin test under which the next video frames are searched.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Suits them to the faces that were found again in this frame. Without any face, each scan tries
// another combination.
void AdaptLighting(Detector& detector);

}  // namespace vxcam::face
