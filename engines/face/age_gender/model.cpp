// Compiles the trained tables in, and scores a face by them.
#include "engines/face/age_gender/model.h"

#include "engines/common/numeric.h"

namespace vxcam::face::age_gender {
namespace {

// Scores a face from its gradient maps. ScoreFace starts each channel at its intercept and adds
// that channel's table at both scales. A feature finds what share of the gradient in its rectangle
// has its label, and turns that into a bonus and a weighted part.
int32_t ShareQ16(const OrientationMap& map, const RectFeature& feature) {
  int total = 0, match = 0;
  for (int y = 0; y < feature.height; ++y) {
    const int first = feature.offset + y * map.side;
    for (int i = first; i < first + feature.width; ++i) {
      total += map.magnitudes[i];
      match += map.labels[i] == feature.label ? map.magnitudes[i] : 0;
    }
  }
  // A rectangle without gradient counts as a share of 0.
  return total ? int32_t(int64_t{match} * kOneQ16 / total) : 0;
}

}  // namespace

constexpr Model kTrainedModel = {{
#include "models/age_gender/features.inc"
}};

int32_t FaRectFeatureScore(const OrientationMap& map, std::span<const RectFeature> table) {
  int32_t score = 0;
  for (const RectFeature& feature : table) {
    const int32_t share = ShareQ16(map, feature);
    if (share > feature.threshold) score += feature.bonus;
    // A share of 32768, one half, with weight 4 adds 4096. Shares reach 65536 at most, so the
    // product with a 16-bit weight fits in 32 bits.
    score += share * feature.weight >> 5;
  }
  return score;
}

Scores ScoreFace(const Model& model, const FaceMaps& maps) {
  Scores scores = kIntercepts;
  for (int channel = 0; channel < kChannelCount; ++channel) {
    for (int scale = 0; scale < kScaleCount; ++scale) {
      scores[channel] += FaRectFeatureScore(
          maps[scale],
          std::span(model).subspan(TableStart(scale, channel), kTableSizes[scale][channel]));
    }
    scores[channel] >>= 1;
  }
  return scores;
}

}  // namespace vxcam::face::age_gender
