// Whether a set of landmarks can be a face's.
#pragma once

#include "engines/beauty/context/prepared_image.h"
#include "engines/beauty/geometry/landmarks.h"

namespace vxcam::beauty {

// The eyes and lips lie in the image and, once the face is turned upright, the eyes are in order
// and above the mouth. The face's rectangles are in image coordinates, as the landmarks are.
bool LandmarksArePlausible(const FbFace& face, const Landmarks& landmarks, Size image);

}  // namespace vxcam::beauty
