// The angles of a face, and the untrained probes that refine them for one window.
#pragma once

#include "engines/face/detector/cascade/window.h"

namespace vxcam::face {

struct FdPose {
  int roll = 0;  // degrees clockwise, -179..180
  int yaw = 0;   // 0, +-45 or +-90

  bool operator==(const FdPose&) const = default;
};

constexpr bool IsRightAngle(int roll) {
  return roll == 0 || roll == 90 || roll == -90 || roll == 180;
}

// For a 22-unit window at a right angle: turns a frontal pose by 30 degrees when the eyes and
// cheeks lean that way, and picks the side that a profile faces. Without `roll_check`, frontal
// windows of up to 30 pixels are left alone.
FdPose FdRollYawCheck(const FdWindow& window, FdPose pose, bool roll_check);

}  // namespace vxcam::face
