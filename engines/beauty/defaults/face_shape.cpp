#include "engines/beauty/defaults/face_shape.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// 2k is the x of point k, 2k + 1 its y.
constexpr uint8_t kFeatureCoordinates[] = {96,  98, 100, 94, 102, 104, 18, 38, 48, 12, 36, 14,
                                           116, 54, 118, 40, 22,  95,  46, 16, 4,  20, 50, 8};

constexpr int kBroadScore = 58979;

// No faces labelled by shape exist to train on (see models/README.md). Until they do, each tree is
// one leaf and no face counts as broad.
constexpr ShapeNode kUntrainedTree[] = {{.left = -1, .right = -1, .value = 1638}};
constexpr auto kForest = [] {
  std::array<ShapeTree, 20> forest;
  forest.fill(kUntrainedTree);
  return forest;
}();

}  // namespace

int64_t ShapeScore(std::span<const ShapeTree> forest, const Landmarks& upright, int eye_distance) {
  const FbRect bounds = BoundingBox(std::span(upright).first<kDetectedLandmarks>());
  const int64_t scale = (1 << 20) / eye_distance;
  const auto feature = [&](int index) {
    const int coordinate = kFeatureCoordinates[index];
    const FbPoint point = upright[coordinate / 2];
    return scale * (coordinate % 2 ? point.y - bounds.y : point.x - bounds.x);
  };
  int64_t score = 0;
  for (ShapeTree tree : forest) {
    const ShapeNode* node = &tree.front();
    while (!node->is_leaf())
      node = &tree[feature(node->feature) >= node->threshold ? node->right : node->left];
    score += node->value;
  }
  return score;
}

bool IsBroadFace(const Landmarks& upright, int eye_distance) {
  return eye_distance > 0 && ShapeScore(kForest, upright, eye_distance) > kBroadScore;
}

}  // namespace vxcam::beauty
