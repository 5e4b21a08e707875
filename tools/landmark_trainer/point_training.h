// The weights by which a single point moves.
#pragma once

#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {

struct PointExample {
  ConstPlane patch;
  Point start;
  Point truth;
};
using PointExamples = std::vector<PointExample>;

// Ridge regression, reweighted so that it minimises the mean distance rather than its square.
PointRegressor TrainRegressor(const PointExamples& examples, DescriptorKernel kernel);

// A regressor that minimises its own error steps short. Where a shape model then averages the
// points' noise away, a longer step is better.
PointRegressor Amplified(PointRegressor regressor, double gain);

// A softmax over the grid, whose most likely position has the lowest response.
DescriptorWeights TrainSearch(const PointExamples& examples, SearchGrid grid);

inline int16_t RoundWeight(double weight) { return SaturateCast<int16_t>(std::round(weight)); }

}  // namespace vxcam::face::landmarks::training
