// Judges whether a place that no detection vouches for can still be a face's.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// True when at least a share of the pixels of `rect` look as the face did. An empty one does.
bool FdCheckColourModel(const FramePicture& picture, const ColourModel& model, FbRect rect,
                        int share_q10);

// True when `rect` has a size, shape and colour that the face can have taken on.
bool FdCheckTrackedFace(const Detector& detector, const Face& face, FbRect rect);

}  // namespace vxcam::face
