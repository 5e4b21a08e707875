// The poses at which every window is tried, fixed when the detector is created.
#pragma once

#include "engines/common/heap.h"
#include "engines/face/detector/cascade/pose.h"
#include "engines/face/detector/settings.h"

namespace vxcam::face {

// Every roll that has a model, once around the clock.
inline constexpr int kRollCircle[] = {0,   30,   45,   60,   90,  120, 135, 150,
                                      180, -150, -135, -120, -90, -60, -45, -30};

// Where one of them is in the circle.
constexpr int RollIndex(int roll) {
  return int(std::ranges::find(kRollCircle, roll) - kRollCircle);
}

// Its neighbour there: `way` is 1 for clockwise and -1 for anticlockwise.
constexpr int NextRoll(int roll, int way) {
  constexpr int kCount = std::size(kRollCircle);
  return kRollCircle[(RollIndex(roll) + way + kCount) % kCount];
}

struct ScanPasses {
  // `rolls` ends with kFdRollsEnd; null gives the defaults of the settings' mode.
  FbStatus Build(FbHeap* heap, const int16_t* rolls, const Settings& settings);

  HeapArray<FdPose> poses;
  int distinct_rolls = 0;
};

}  // namespace vxcam::face
