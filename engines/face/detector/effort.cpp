/*
 * Keeps the average cost of a video frame near the caller's budget by changing how much scanning
 * is done. TakeTiming adds a frame's cost to a running average, which FdScanControl then compares
 * with the budget to let SpendMore or SpendLess take one step.
 */
#include "engines/face/detector/effort.h"

#include <numeric>

namespace vxcam::face {
namespace {

constexpr int kSparePercent = 80;  // of the budget: below it there is time for more

// Frames with a budget this long come too rarely to be smoothed. The gap keeps it from flickering.
constexpr uint32_t kSmoothUpTo = 100;
constexpr uint32_t kNoSmoothingFrom = 110;

}  // namespace

void EffortControl::TakeTiming(const FdFrameTiming* timing, const Settings& settings,
                               Tuning& tuning) {
  timing_invalid = !timing || timing->frameCost == 0 || timing->costBudget == 0;
  if (timing_invalid) return;
  timing_active = true;
  cost_budget = timing->costBudget;

  costs_.Push(timing->frameCost);
  // average_window grows only after a push, so it never asks for more costs than were taken in.
  const auto recent = costs_.values().first(average_window);
  average_cost = uint32_t(std::reduce(recent.begin(), recent.end(), uint64_t{0}) / recent.size());
  if (average_window < std::clamp(tuning.scan_interval, 2, kLongestAverage)) ++average_window;

  if (cost_budget <= kSmoothUpTo) tuning.smoothing = settings.smoothing;
  if (cost_budget >= kNoSmoothingFrom) tuning.smoothing = 0;
}

void EffortControl::FdScanControl(bool faces_tracked, int distinct_rolls, const Settings& settings,
                                  Tuning& tuning) {
  if (timing_invalid) {
    tuning.scan_effort = settings.scan_effort();
    if (!faces_tracked) tuning.scan_interval = settings.max_interval;
    tuning.smoothing = settings.smoothing;
    extra_angles = 0;
    timing_active = false;
    average_window = 1;
    return;
  }
  // With a budget of 33, an average below 26 allows more work, 33 or more calls for less, and 26
  // to 32 changes nothing.
  const bool spare_time = average_cost < uint64_t{cost_budget} * kSparePercent / 100;
  const bool over_budget = average_cost >= cost_budget;
  if ((spare_time && SpendMore(distinct_rolls, tuning)) ||
      (over_budget && SpendLess(faces_tracked, settings, tuning))) {
    // The older costs belong to a different amount of work, so the average starts afresh.
    average_window = 1;
  }
  if (extra_angles > 0) tuning.scan_interval = tuning.scan_effort = 1;
  tuning.dense_neighbourhoods = dense_neighbourhoods;
}

// From an interval of 3 with two distinct rolls, five calls give intervals 2 and 1, extra angles 1
// and 2, then dense neighbourhoods; a sixth returns false.
bool EffortControl::SpendMore(int distinct_rolls, Tuning& tuning) {
  if (tuning.scan_interval > 1) {
    if (--tuning.scan_interval == 1) tuning.scan_effort = 1;
  } else if (extra_angles < distinct_rolls) {
    ++extra_angles;
  } else if (!dense_neighbourhoods) {
    dense_neighbourhoods = true;
  } else {
    return false;
  }
  return true;
}

// Undoes the steps of SpendMore in reverse. The interval grows only while faces are tracked, and
// leaving 1 restores the scan effort that SpendMore replaced.
bool EffortControl::SpendLess(bool faces_tracked, const Settings& settings, Tuning& tuning) {
  if (dense_neighbourhoods) {
    dense_neighbourhoods = false;
  } else if (extra_angles > 0) {
    --extra_angles;
  } else if (faces_tracked && tuning.scan_interval < int(settings.max_interval)) {
    ++tuning.scan_interval;
    tuning.scan_effort = settings.scan_effort();
  } else {
    return false;
  }
  return true;
}

}  // namespace vxcam::face
