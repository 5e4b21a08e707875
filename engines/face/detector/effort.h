// Fits the work of a video frame to the time that the caller has for it.
#pragma once

#include "engines/face/detector/history.h"
#include "engines/face/detector/settings.h"

namespace vxcam::face {

struct EffortControl {
  // Takes in what the previous frame cost. `timing` may be null.
  void TakeTiming(const FdFrameTiming* timing, const Settings& settings, Tuning& tuning);

  // Moves one rung on the ladder: scan every frame, then more angles a frame, then more windows a
  // hit. Without usable timing it returns to the settings.
  void FdScanControl(bool faces_tracked, int distinct_rolls, const Settings& settings,
                     Tuning& tuning);

  bool timing_active = false;
  bool timing_invalid = false;  // this frame came without a usable record
  uint32_t average_cost = 0;
  uint32_t cost_budget = 0;
  int average_window = 1;  // frames; 1 restarts the average
  int extra_angles = 0;
  bool dense_neighbourhoods = false;

 private:
  static constexpr int kLongestAverage = 9;

  bool SpendMore(int distinct_rolls, Tuning& tuning);
  bool SpendLess(bool faces_tracked, const Settings& settings, Tuning& tuning);

  History<uint32_t, kLongestAverage> costs_;
};

}  // namespace vxcam::face
