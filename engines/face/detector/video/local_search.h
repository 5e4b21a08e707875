// Looks for a face at one pose where one is expected: near a square, and at about its size.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// The square of a rectangle's mean side around its centre, shrunk until it fits `bounds`.
FbRect FdSquareBox(FbRect bounds, FbRect rect);

// The part of the picture that the search around `square` reads.
FbRect LocalSearchRegion(FbRect bounds, FbRect square);

// Records the best window of the scan region, or returns kFdNoFace. Windows lie at least
// `least_step` pixels apart. A `relaxed` search accepts two thirds of the usual score.
FbStatus FdDetectLocal(Detector& detector, FbRect square, FdPose pose, int least_step,
                       bool relaxed);

// Small windows have no model for the rolls between the right angles, and try upright instead.
constexpr FdPose PoseForWindow(FdPose pose, int window_size) {
  return {window_size == kLargeWindow || IsRightAngle(pose.roll) ? pose.roll : 0, pose.yaw};
}

}  // namespace vxcam::face
