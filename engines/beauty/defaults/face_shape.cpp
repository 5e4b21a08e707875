/*
 * Decides whether a face is broad by adding up the leaves that its landmarks reach in a fixed set
 * of regression trees and comparing the sum with a threshold. The landmarks are turned upright,
 * measured from their bounding box and divided by the eye distance, so that position, tilt and
 * size drop out before the trees see them.
 */
#include "engines/beauty/defaults/face_shape.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// 2k is the x of point k, 2k + 1 its y.
constexpr uint8_t kFeatureCoordinates[kShapeFeatureCount] = {96, 98, 100, 94, 102, 104, 18,  38,
                                                             48, 12, 36,  14, 116, 54,  118, 40,
                                                             22, 95, 46,  16, 4,   20,  50,  8};

constexpr int kBroadScore = 58979;

// Trained on labelled faces: see models/README.md. Child indices count within their tree.
constexpr int kTreeCount = 20, kNodesPerTree = 271;
constexpr ShapeNode kNodes[] = {
#include "models/face_shape/trees.inc"
};
// Trees are found by position alone, so a table of another length would shift or cut the slices
// below.
static_assert(std::size(kNodes) == kTreeCount * kNodesPerTree);

constexpr auto kForest = [] {
  std::array<ShapeTree, kTreeCount> forest;
  for (int i = 0; i < kTreeCount; ++i)
    forest[i] = std::span(kNodes).subspan(i * kNodesPerTree, kNodesPerTree);
  return forest;
}();

}  // namespace

ShapeFeatures ShapeFeaturesOf(const Landmarks& upright, int eye_distance) {
  const FbRect bounds = BoundingBox(std::span(upright).first<kDetectedLandmarks>());
  // 64-bit, as 2^20 times an offset of 2048 would overflow an int. At an eye distance of 100 the
  // scale is 10485, so an offset of 50 becomes 524250, about half an eye distance.
  const int64_t scale = (1 << 20) / eye_distance;
  ShapeFeatures features;
  for (int i = 0; i < kShapeFeatureCount; ++i) {
    // For example, 95 is odd and halves to 47, so it is the y of point 47.
    const int coordinate = kFeatureCoordinates[i];
    const FbPoint point = upright[coordinate / 2];
    features[i] = scale * (coordinate % 2 ? point.y - bounds.y : point.x - bounds.x);
  }
  return features;
}

std::optional<ShapeFeatures> ShapeFeaturesOf(const FbFace& face) {
  const int eye_distance = FbRectCentresAngle(face.eyes[0], face.eyes[1], 0).distance;
  if (eye_distance <= 0) return std::nullopt;
  return ShapeFeaturesOf(FbFaceUprightLandmarks(face, LoadLandmarks(face)), eye_distance);
}

int64_t ShapeScore(std::span<const ShapeTree> forest, const ShapeFeatures& features) {
  int64_t score = 0;
  for (ShapeTree tree : forest) {
    const ShapeNode* node = &tree.front();
    // Ends only at a node whose children are both negative, so each path in the table must lead to
    // one.
    while (!node->is_leaf())
      node = &tree[features[node->feature] >= node->threshold ? node->right : node->left];
    score += node->value;
  }
  return score;
}

bool IsBroadFace(const FbFace& face) {
  const std::optional<ShapeFeatures> features = ShapeFeaturesOf(face);
  return features && ShapeScore(kForest, *features) > kBroadScore;
}

}  // namespace vxcam::beauty
