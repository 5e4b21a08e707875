// Decides how often video is scanned for new faces, and at which pose and sizes.
#pragma once

#include <optional>

#include "engines/face/detector/cascade/pose.h"
#include "engines/face/detector/histogram.h"

namespace vxcam::face {

struct Detector;

// A scan is one pass of the detector's list over one frame, spread over the frames of an interval.
struct ScanSchedule {
  int pass = 0;        // in the detector's list
  int base_roll = 0;   // the right angle at which the camera seems to be held
  int grid_phase = 0;  // shifts the windows from scan to scan

  uint32_t scans_with_faces = 0;         // in a row
  std::optional<int> newcomer_roll;      // of the latest face, until a scan has looked for more
  std::optional<LevelRange> size_range;  // of the windows worth trying
  int hold_frames = 0;                   // until the size range and the ring lapse

  // Scans at a ring of rolls: the leading face's and, in between, its two neighbours.
  std::optional<int> ring_roll;
  uint32_t ring_turn = 0;
};

// With timing, fits the effort to the budget. Otherwise an adaptive interval grows with every scan
// while there are faces, and is shortest while there are none.
void AdaptInterval(Detector& detector);

// Moves on by one frame, which may begin a scan, and returns the pose to scan at.
FdPose AdvanceSchedule(Detector& detector, bool begins_scan);

// The ring's next pose where one is in force, else `scheduled`. The detector's list holds just the
// faces that were found again in this frame.
FdPose TurnAngleRing(Detector& detector, FdPose scheduled);

}  // namespace vxcam::face
