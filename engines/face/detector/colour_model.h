// Measures the light and colour of the middle of a face, for the video tracker to follow.
#pragma once

#include "engines/face/detector/face.h"
#include "engines/face/detector/frame.h"

namespace vxcam::face {

// `face` lies inside the picture.
ColourModel MeasureColourModel(const FramePicture& picture, FbRect face, bool use_colour);

}  // namespace vxcam::face
