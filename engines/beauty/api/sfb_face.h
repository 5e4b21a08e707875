// The engine's face record and the point arrays that hang on it.
#pragma once

#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// The eye squares have half the eye distance as their side, less near the image's border.
FbFace SfbFaceToFbFace(const SfbFace& face, Size image);

// Lets the host's edits of the eye and lip points override the fitted ones.
void ApplyRawLandmarks(SfbFace& face);

// The other way: offers those points for editing.
void PublishRawLandmarks(SfbFace& face);

// {age code, gender code} of a face that has a landmark array.
FbPoint& CodesOf(const SfbFace& face);

// Gives the face whichever of its two arrays it lacks, zeroed. False when it still lacks one.
bool AllocateLandmarks(FbHeap* heap, SfbFace& face);
void FreeLandmarks(FbHeap* heap, SfbFace& face);

}  // namespace vxcam::beauty
