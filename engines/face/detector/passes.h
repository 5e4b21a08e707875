// The poses at which every window is tried, fixed when the detector is created.
#pragma once

#include "engines/common/heap.h"
#include "engines/face/detector/cascade/pose.h"
#include "engines/face/detector/settings.h"

namespace vxcam::face {

// Every roll that has a model, once around the clock.
inline constexpr int kRollCircle[] = {0,   30,   45,   60,   90,  120, 135, 150,
                                      180, -150, -135, -120, -90, -60, -45, -30};

struct ScanPasses {
  // `rolls` ends with kFdRollsEnd; null gives the defaults of the settings' mode.
  FbStatus Build(FbHeap* heap, const int16_t* rolls, const Settings& settings);

  HeapArray<FdPose> poses;
  int distinct_rolls = 0;
};

}  // namespace vxcam::face
