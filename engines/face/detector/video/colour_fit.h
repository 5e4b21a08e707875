// Fits a box to the pixels that have a face's colour.
#pragma once

#include "engines/face/detector/face.h"
#include "engines/face/detector/frame.h"

namespace vxcam::face {

// Each edge of `start` moves out over the lines that agree with the model, as far as the picture's
// mask rectangle allows; one that cannot moves in over those that disagree. The edges take turns,
// and the fit ends with the first round in which none has moved.
FbRect FitToColour(const FramePicture& picture, const ColourModel& model, FbRect start);

// Makes a fitted box as much like a face, and like the `last` one, as its extent allows.
FbRect ShapeLikeFace(FbRect fitted, FbRect last, FbRect bounds, bool square);

}  // namespace vxcam::face
