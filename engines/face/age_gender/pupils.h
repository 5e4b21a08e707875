// Finds the dark blob of the pupil near each eye that the face detector reported.
#pragma once

#include "engines/common/plane.h"
#include "engines/face/age_gender/age_gender_kit.h"

namespace vxcam::face::age_gender {

// Replaces glints, which stand out from the ring around them, by that ring's mean. The ring is the
// outer part of a square of side size + 1; size >= 2.
void FaSuppressBright(Plane window, int size);

// The mean of the pixels within size / 2 of each pixel, itself left out; 255 near the border.
void FaLocalMean(ConstPlane source, Plane means, int size);

// Moves both eyes, or neither when one is unknown or too near the border or they coincide. True
// when the face has two known eyes in the image afterwards.
bool RefineEyes(ConstPlane image, FaFaceInput& face);

}  // namespace vxcam::face::age_gender
