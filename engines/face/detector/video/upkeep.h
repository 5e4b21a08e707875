// What happens to the face list at the end of every video frame.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// With a limit on the faces, keeps those nearest to the middle, nearest first.
void KeepCentralFaces(Detector& detector);

// Frees a face that a much larger one stands next to, and a missed one on another face's body.
void DropBodyParts(Detector& detector);

// Gives the faces their ids and weights, makes them a frame older, and notes which part of the
// next frame they need.
void AgeFaces(Detector& detector);

}  // namespace vxcam::face
