// The shape that a fit starts from: a mean face laid over what the caller said.
#pragma once

#include "engines/face/landmarks/face.h"

namespace vxcam::face::landmarks {

// Of the mean base shape, in its own units.
inline constexpr int kBaseEyeDistance = 4728;
inline constexpr int kBaseEyeToMouth = 5197;

// Upright, with the origin midway between the eyes' midpoint and the mouth.
struct BaseShapes {
  Shape mean;
  Shape modes[2];  // for a weight of ten tenths; the first is added, the second taken off
};

struct Placement {
  Shape base;
  int32_t angle;  // 1/128 degree
  Point scale;    // along the image's axes: Q20 pixels for 32 units of the base shape
  Point centre;
  bool is_rough;  // made from the rectangle alone, or from eyes too close to fit
};

// With both eyes given, it also sets the width and the roll of the face's description. Eyes that
// are not trusted get a slightly smaller shape.
Placement FfdInitFaceShape(FfdFace& face, const BaseShapes& shapes, bool trust_eyes);

Shape FfdPlaceShape(const Placement& placement);

// -179 ... 180 for an angle of 0 ... 46079.
int RollInDegrees(int32_t angle);

}  // namespace vxcam::face::landmarks
