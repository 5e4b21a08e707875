// Turns fitted tables into a cascade: whole numbers, an order, thresholds and a score scale.
#pragma once

#include "engines/face/detector/cascade/cascade.h"
#include "tools/face_trainer/booster.h"

namespace vxcam::face::training {

// The responses of all learners, and the learners in the order in which they were chosen.
struct Tables {
  std::vector<int16_t> responses;
  std::vector<FdWeakLearner> learners;
};

struct Cascade {
  FdCascadeModel Model(const Tables& tables) const {
    return {learners, tables.responses.data(), score_scale};
  }

  std::vector<FdWeakLearner> learners;
  uint32_t score_scale = 0;
};

// All are shares of the positives, except the score.
struct CalibrationGoal {
  float recall;      // reaches the last threshold
  float early_loss;  // would reach it, but is given up on the way in return for speed
  float median_score = 1;
};

Tables Quantise(std::span<const Learner> learners);

// Keeps the learners' order.
Cascade Calibrate(const Tables& tables, std::span<const Sample> positives, CalibrationGoal goal);

// Orders each stage so that `negatives`, of which the commonest kind come first, fall early.
Cascade CalibrateForSpeed(const Tables& tables, std::span<const Sample> positives,
                          std::span<const Sample> negatives, CalibrationGoal goal);

}  // namespace vxcam::face::training
