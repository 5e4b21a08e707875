/*
 * Sets the rhythm and the pose of the search for new faces, with its state in the detector's
 * ScanSchedule. In each frame AdaptInterval must run first, because it changes the counts by which
 * the caller judges whether a scan is due. AdvanceSchedule then updates the hold, the pass and the
 * base roll and picks a pose, which TurnAngleRing may replace once the known faces have been
 * searched for.
 */
#include "engines/face/detector/video/schedule.h"

#include <cstdlib>

#include "engines/face/detector/detector.h"
#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// The size range reaches this far beyond the faces, while one of them was lately detected.
constexpr int kRangeBelowQ10 = 154;
// Both shares are out of 1024, about 15% below and 30% above: faces of 100 to 200 pixels give a
// range of about 85 to 260.
constexpr int kRangeAboveQ10 = 307;
constexpr int kLongestVouchingMiss = 5;

// The faces that tell how the camera is held.
constexpr uint32_t kSteadyAge = 10;
constexpr int kLongestSteadyMiss = 2;

void ControlEffort(Detector& detector, bool may_slow_down) {
  if (!detector.effort.timing_active) return;
  detector.effort.FdScanControl(may_slow_down, detector.passes.distinct_rolls, detector.settings,
                                detector.tuning);
}

void LengthenInterval(Detector& detector) {
  const Settings& settings = detector.settings;
  const uint32_t scans = ++detector.schedule.scans_with_faces;
  // The first scan leaves the interval alone, as the unsigned subtraction below would wrap round.
  // The second asks for 0 and gets the minimum, the third asks for 1 and the fourth for 2, until
  // the maximum is reached.
  if (scans < 2) return;
  detector.tuning.scan_interval =
      std::clamp(scans - 2, settings.min_interval, settings.max_interval);
  if (detector.tuning.scan_interval > 1) detector.tuning.scan_effort = settings.scan_effort();
}

void ScanEagerly(Detector& detector) {
  detector.tuning.scan_interval = detector.settings.min_interval;
  detector.tuning.scan_effort = 1;
}

// Nothing unless a face vouches for it.
std::optional<LevelRange> SizeRangeOfFaces(Detector& detector) {
  // Starts inverted, so that the first size sets both ends.
  LevelRange range = {INT32_MAX, 0};
  const auto include = [&](int size) {
    range = {std::min(range.low, size), std::max(range.high, size)};
  };
  bool confirmed = false;
  for (const Face& face : detector.faces) {
    include(face.det_rect.width);
    include(face.det_rect.height);
    if (face.miss_count > 1) include(ISqrt64(face.ref_area));
    const uint32_t evidence =
        detector.variant.size_range_by_hits ? face.hits : face.track.age_frames;
    // One confirmed face is enough for the sizes of all the faces to count.
    confirmed |= evidence > 1 && face.miss_count <= kLongestVouchingMiss;
  }
  if (!confirmed) return {};
  return LevelRange{range.low - MulQ10(range.low, kRangeBelowQ10),
                    range.high + MulQ10(range.high, kRangeAboveQ10)};
}

void BeginScan(Detector& detector) {
  ScanSchedule& schedule = detector.schedule;
  detector.frames_since_full = 0;
  if (detector.settings.Has(kFdFlagSizeRange)) {
    const std::optional<LevelRange> range = SizeRangeOfFaces(detector);
    // Without a vouching face the old range stays in force until the hold has run out, and is then
    // cleared.
    if (range || schedule.hold_frames == 0) schedule.size_range = range;
  }
  if (!detector.started) return;

  // The pass that has just found the first faces gets two more scans.
  if (schedule.scans_with_faces == 2) {
    detector.steps.scan = 1;
    schedule.newcomer_roll.reset();
  } else if (schedule.scans_with_faces != 1) {
    schedule.pass = (schedule.pass + 1) % int(detector.passes.poses.size());
  }
  // At a steady coarse step of 6 there are 3 by 3 phases, so they repeat after 9 scans.
  schedule.grid_phase = (schedule.grid_phase + 1) % Square(std::max(detector.steps.coarse / 2, 1));
}

// The right angle nearest to the roll of the clearest steady face.
int BaseRollOf(FaceList& faces) {
  int roll = 0;
  uint32_t best_score = 0;
  for (const Face& face : faces) {
    const bool steady =
        face.miss_count <= kLongestSteadyMiss && face.track.age_frames >= kSteadyAge;
    if (!steady || face.score <= best_score) continue;
    roll = face.pass.roll;
    best_score = face.score;
  }
  // The limits belong to the smaller turn: 45 gives 0, 60 gives 90, -135 gives -90 and -150 gives
  // 180.
  if (std::abs(roll) <= 45) return 0;
  return std::abs(roll) > 135 ? 180 : roll < 0 ? -90 : 90;
}

void FollowCamera(Detector& detector) {
  const Settings& settings = detector.settings;
  if (!settings.Has(kFdFlagFixedBaseRoll)) detector.schedule.base_roll = BaseRollOf(detector.faces);
  Tuning& tuning = detector.tuning;
  // Copied afresh in each call, or the swap below would undo itself in the next frame.
  tuning.region_width_percent = settings.region_width_percent;
  tuning.region_height_percent = settings.region_height_percent;
  if (std::abs(detector.schedule.base_roll) == 90) {
    std::swap(tuning.region_width_percent, tuning.region_height_percent);
  }
}

// Where one face has joined the others, more may have come in the same way.
FdPose ChoosePose(Detector& detector, bool begins_scan) {
  ScanSchedule& schedule = detector.schedule;
  if (begins_scan && detector.settings.Has(kFdFlagAdaptiveInterval) && schedule.newcomer_roll &&
      schedule.scans_with_faces > 2) {
    ScanEagerly(detector);
    detector.steps.scan = 1;
    // The newcomer's roll is used up here and returned as it stands, while the rolls in the list
    // are relative to the base roll.
    return {*std::exchange(schedule.newcomer_roll, std::nullopt), 0};
  }
  const FdPose pass = detector.passes.poses[schedule.pass];
  return {pass.roll + schedule.base_roll, pass.yaw};
}

// Of the face with the most hits. The small model knows few rolls, so its faces come last.
int LeadingRoll(FaceList& faces) {
  const auto rank = [](const Face& face) {
    return std::pair(face.det_rect.width > kLargeWindow, face.hits);
  };
  return faces.Best(rank)->pass.roll;
}

}  // namespace

void AdaptInterval(Detector& detector) {
  if (!detector.settings.Has(kFdFlagAdaptiveInterval)) {
    ControlEffort(detector, true);
  } else if (detector.faces.empty()) {
    if (detector.effort.timing_active && detector.tuning.scan_interval != 1) {
      detector.effort.average_window = 1;
    }
    detector.schedule.scans_with_faces = 0;
    ScanEagerly(detector);
    ControlEffort(detector, false);
  } else if (detector.frames_since_full >= detector.tuning.scan_interval) {
    detector.effort.timing_active ? ControlEffort(detector, true) : LengthenInterval(detector);
    // With an interval raised from 3 to 4, a count left at 3 would put the scan off, and again at
    // each further increase.
    detector.frames_since_full = detector.tuning.scan_interval;  // the scan stays due
  }
}

FdPose AdvanceSchedule(Detector& detector, bool begins_scan) {
  if (detector.settings.Has(kFdFlagSizeRange | kFdFlagAngleRing)) {
    int& hold = detector.schedule.hold_frames;
    // Updated before BeginScan, which reads it to decide whether the size range lapses.
    hold = detector.faces.empty() ? std::max(hold - 1, 0) : detector.settings.hold_frames;
  }
  if (begins_scan) BeginScan(detector);
  FollowCamera(detector);
  const FdPose pose = ChoosePose(detector, begins_scan);
  return {SnapRoll(pose.roll + detector.angle_offset), pose.yaw};
}

FdPose TurnAngleRing(Detector& detector, FdPose scheduled) {
  ScanSchedule& schedule = detector.schedule;
  if (!detector.settings.Has(kFdFlagAngleRing)) return scheduled;
  if (detector.faces.empty()) {
    if (!schedule.ring_roll || schedule.hold_frames == 0) return scheduled;
  } else if (const int roll = LeadingRoll(detector.faces); roll != schedule.ring_roll) {
    // An empty ring_roll also compares as different, so it is filled here before it is read below.
    schedule.ring_roll = roll;
    schedule.ring_turn = 0;
  }
  // The leading roll gets every other turn and each neighbour every fourth.
  constexpr int kWays[] = {0, -1, 0, 1};
  return {NextRoll(*schedule.ring_roll, kWays[schedule.ring_turn++ % std::size(kWays)]), 0};
}

}  // namespace vxcam::face
