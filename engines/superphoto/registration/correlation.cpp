// Mutual best matches by the cosine of raw patches.
#include "engines/superphoto/registration/correlation.h"

#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

int64_t DotProduct(ConstPlane a, ConstPlane b) {
  int64_t sum = 0;
  for (int y = 0; y < a.height; ++y) {
    // With 8-bit samples a product is at most 65025, so 32 bits hold a row of up to 66051 pixels.
    // The total needs 64.
    uint32_t row_sum = 0;
    for (int x = 0; x < a.width; ++x) row_sum += a.At(x, y) * b.At(x, y);
    sum += row_sum;
  }
  return sum;
}

struct Feature {
  // Scores start at 0, and a tie stays with the earlier partner.
  void Offer(float score, int other) {
    // Must precede the update of `best`, so that a beaten best becomes the runner-up. Offers of
    // 0.6, 0.9 and 0.8 end with 0.9 and 0.8.
    runner_up = std::max(runner_up, std::min(score, best));
    if (score <= best) return;
    best = score;
    partner = other;
  }

  int x = 0;
  int y = 0;
  ConstPlane patch;  // empty when it leaves the image or is black
  float inverse_norm = 0;

  float best = 0;
  float runner_up = 0;
  int partner = -1;
};

HeapArray<Feature> Describe(ConstPlane image, Points points, int radius) {
  HeapArray<Feature> features = NewArray<Feature>(int64_t(points.size()));
  for (int i = 0; i < features.size(); ++i) {
    // A skipped point keeps its default entry, so features and points share their indices. With
    // radius 7 and a width of 100, x must lie in 7 to 92.
    const int x = SaturateCast(points[i].x), y = SaturateCast(points[i].y);
    if (x < radius || y < radius || x >= image.width - radius || y >= image.height - radius)
      continue;
    const ConstPlane patch = image.Crop({x - radius, y - radius, 2 * radius + 1, 2 * radius + 1});
    const int64_t energy = DotProduct(patch, patch);
    // A black patch has no energy; leaving it out avoids a division by zero.
    if (energy > 0) features[i] = {x, y, patch, float(1 / std::sqrt(double(energy)))};
  }
  return features;
}

float Score(const Feature& a, const Feature& b, int max_offset_squared) {
  const int64_t offset = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
  // The offset is 64 bits wide so that its square cannot overflow. A score of 0 never wins a
  // partner, because Offer wants more than the initial 0.
  if (!a.patch || !b.patch || Square(offset) > max_offset_squared) return 0;
  return float(double(DotProduct(a.patch, b.patch)) * a.inverse_norm * b.inverse_norm);
}

}  // namespace

int vdFindCorrelationMatches(ConstPlane image1, ConstPlane image2, Points points1, Points points2,
                             std::span<_VDMatch> matches, int radius, int max_offset_squared) {
  if (radius < 0) return 0;
  const HeapArray<Feature> first = Describe(image1, points1, radius);
  const HeapArray<Feature> second = Describe(image2, points2, radius);
  for (int i = 0; i < first.size(); ++i) {
    // One score serves both sides, so each pair is compared just once.
    for (int j = 0; j < second.size(); ++j) {
      const float score = Score(first[i], second[j], max_offset_squared);
      first[i].Offer(score, j);
      second[j].Offer(score, i);
    }
  }
  size_t count = 0;
  for (int i = 0; i < first.size() && count < matches.size(); ++i) {
    const int j = first[i].partner;
    // If j likes another point better or equally, this score is no higher than j's runner-up. One
    // test thus covers both a stronger rival and a tie.
    if (j < 0 || first[i].best <= second[j].runner_up) continue;
    matches[count++] = MatchOf(points1[i], points2[j]);
  }
  return int(count);
}

}  // namespace vxcam::superphoto
