// Gives the merged faces their eyes and their exact roll.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// A face that moves faster than this, in face widths a frame, is too blurred to examine.
inline constexpr int kFastestSharpFaceQ10 = 205;

// The stabilised rectangle while it keeps close to the detection, else the detection's.
FbRect SteadyBox(const Face& face);

// Does nothing unless the settings ask for eyes. A face whose search fails has none; memory that
// runs short for a search ends the call with kFbNoMemory. Reports a progress step for each face,
// and so may return kFbAborted.
FbStatus FdRefineFaces(Detector& detector);

// Refinement and the confidence check, as far as the settings ask and the light allows.
FbStatus ExamineFaces(Detector& detector);

}  // namespace vxcam::face
