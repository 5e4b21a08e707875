// The engine's face record and the point arrays that hang on it.
#pragma once

#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// The eye squares have half the eye distance as their side, less near the image's border.
FbFace SfbFaceToFbFace(const SfbFace& face, Size image);

// Lets the host's edits of the eye and lip points override the fitted ones.
void ApplyRawLandmarks(SfbFace& face);

void FreeLandmarks(FbHeap* heap, SfbFace& face);

}  // namespace vxcam::beauty
