// Scores how broad a face is with a forest of regression trees over its landmarks.
#pragma once

#include <optional>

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

// Chosen coordinates of the upright points, measured from the box around them, in Q20 eye
// distances.
inline constexpr int kShapeFeatureCount = 24;
using ShapeFeatures = std::array<int64_t, kShapeFeatureCount>;

// `eye_distance` is positive.
ShapeFeatures ShapeFeaturesOf(const Landmarks& upright, int eye_distance);

// What the trees see of a face with landmarks; nothing when its eye squares coincide or lack a
// width.
std::optional<ShapeFeatures> ShapeFeaturesOf(const FbFace& face);

// The sum of the trees' leaves.
int64_t ShapeScore(std::span<const ShapeTree> forest, const ShapeFeatures& features);

// By the built-in forest.
bool IsBroadFace(const FbFace& face);

}  // namespace vxcam::beauty
