// Carries a face through the frames in which no search finds it.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Follows the face by its colour and its profiles. Where those fail it stays put for a while, or
// is freed; so it may be when it runs into another face. It must not be in the detector's list.
void FdTrackMissedFace(Detector& detector, Face& face);

}  // namespace vxcam::face
