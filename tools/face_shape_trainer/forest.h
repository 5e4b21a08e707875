// Boosted regression trees of a fixed size, whose leaves sum to an integer score.
#pragma once

#include <vector>

#include "tools/face_shape_trainer/samples.h"

namespace vxcam::beauty::training {

inline constexpr int kTreeCount = 20;
inline constexpr int kLeavesPerTree = 136;  // 271 nodes
inline constexpr int kBroadScore = 58979;   // the score above which a face counts as broad

using Tree = std::vector<ShapeNode>;  // the root first
using Forest = std::vector<Tree>;

// Fits the broadness of the samples, then shifts the leaves so that as many of them score above
// kBroadScore as have a broadness above `label_cut`.
Forest TrainForest(const std::vector<Sample>& samples, float label_cut);

int64_t Score(const Forest& forest, const ShapeFeatures& features);

}  // namespace vxcam::beauty::training
