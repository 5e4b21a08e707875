// Scores how broad a face is with a forest of regression trees over its landmarks.
#pragma once

#include "engines/beauty/geometry/landmarks.h"

namespace vxcam::beauty {

struct ShapeNode {
  bool is_leaf() const { return left < 0 && right < 0; }

  int feature;    // 0 ... 23
  int threshold;  // at or above it, go right; 2^20 is one eye distance
  int left;
  int right;
  int value;
};
using ShapeTree = std::span<const ShapeNode>;  // the root comes first

// The sum of the trees' leaves. `eye_distance` is positive.
int64_t ShapeScore(std::span<const ShapeTree> forest, const Landmarks& upright, int eye_distance);

// By the built-in forest.
bool IsBroadFace(const Landmarks& upright, int eye_distance);

}  // namespace vxcam::beauty
