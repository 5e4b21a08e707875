// Faces as the beautification engine would hand them to the landmark kit.
#pragma once

#include <vector>

#include "engines/face/landmarks/landmark_kit.h"
#include "examples/picture/picture.h"

namespace vxcam::face::landmarks::training {

// Those of which the face detector finds both eyes. Colour is not looked at: the scenes are gray.
std::vector<FfdFaceInput> DetectFaces(Picture& picture);

}  // namespace vxcam::face::landmarks::training
