// A second opinion on each face, from a model that took no part in finding it.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// -1 (rejected), 0 (undecided) or 1 and more, where a clear face reaches 100, for the summed score
// of five windows. Video is judged more sternly.
int FaceConfidenceOf(int score_sum, bool video);

// Records a verdict on the face. kFbFailed when it is too small to judge.
FbStatus FdFaceConfidence(const Detector& detector, Face& face);

// Judges the faces of this frame that are sharp and of a width that the settings ask for. One that
// there is no memory for stays undecided.
void FdConfirmFaces(Detector& detector);

}  // namespace vxcam::face
