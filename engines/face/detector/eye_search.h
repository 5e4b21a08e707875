// Finds the two eyes of one face.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// The width that the eye model sees a face at.
inline constexpr int kEyePatchWidth = 51;

// The pixels that hold the face: the frame's, or a patch's.
struct EyeSource {
  ConstPlane luma;
  // When given, a large face at a right angle is searched in place, without being resampled.
  const FdIntegrals* integrals = nullptr;
};

// Sets the face's eye rectangles, to zero where there is none, from what lies in `box`. With
// `with_scores` it also records a verdict on each eye. Returns kFbFailed for a face that is too
// small to search.
FbStatus FdFindEyes(const Detector& detector, EyeSource source, Face& face, FbRect box,
                    bool with_scores);

}  // namespace vxcam::face
