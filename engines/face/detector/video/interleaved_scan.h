// The search for new faces in video: each frame takes its share of the windows of one scan.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// A run of the windows of all sizes, counted from the largest size on.
struct WindowShare {
  int64_t start = 0;
  int64_t count = 0;

  bool operator==(const WindowShare&) const = default;
};

// What falls to one frame of an interval whose first `effort` hundredths of a frame go to the
// integral images.
WindowShare ShareOfFrame(int64_t windows, int frame, int interval, int effort);

// Scans this frame's share at one pose, and reports one progress step.
FbStatus FdScanInterleaved(Detector& detector, FdPose pose);

// Scans at `pose`, and then at as many further rolls as the time allows.
FbStatus ScanForNewFaces(Detector& detector, FdPose pose);

}  // namespace vxcam::face
