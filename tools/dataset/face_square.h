// The square that the face detector should report for a labelled face.
#pragma once

#include "tools/dataset/dataset.h"

namespace vxcam::dataset {

struct TurnedSquare {
  Point centre;
  float side = 0;
  float roll = 0;  // degrees clockwise
};

// About twice the eye distance wide, with the eyes a quarter down and the mouth about four fifths.
// The eyes of a turned head draw together, so there the mouth gives the size and the roll.
TurnedSquare FaceSquare(const LabelledFace& face);

}  // namespace vxcam::dataset
