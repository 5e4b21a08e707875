// A boosted cascade and its evaluation on one window.
#pragma once

#include <cstdint>
#include <span>

#include "engines/face/detector/cascade/feature.h"

namespace vxcam::face {

inline constexpr int kMaxResponse = 3462;

struct FdWeakLearner {
  FdFeature feature;
  uint16_t table;     // where its responses, one per bin, begin in the model's block
  int32_t threshold;  // the least running score after it; never falls along a model
};

// Rectangle learners first, then census learners. The last threshold is the score's offset.
struct FdCascadeModel {
  std::span<const FdWeakLearner> learners;
  const int16_t* responses;  // 0..kMaxResponse
  uint32_t score_scale;      // Q16
};

inline constexpr int kWindowRejected = -1;

// The first eighth of the learners, whose misses are never forgiven.
inline int StrictPrefix(const FdCascadeModel& model) {
  return (int(model.learners.size()) + 4) >> 3;
}

// How many missed thresholds a window is forgiven at a tolerance of up to 128. Windows whose
// evidence is weaker (turned off the right angles, or small) get half.
int FdForgivenMisses(const FdCascadeModel& model, int miss_budget, bool halved);

// kWindowRejected at the first missed threshold, else the calibrated score, 0..65535.
int FdEvalStage(const FdWindow& window, FdOrientation orientation, const FdCascadeModel& model,
                int forgiven_misses = 0);

}  // namespace vxcam::face
