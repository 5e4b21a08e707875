#include "engines/superphoto/denoise/range_weights.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {

RangeWeights vdBuildRangeWeightLut(int sigma) {
  const double variance = std::max(Square(double(sigma)), 1.0);
  return RangeWeights::Of([variance](int difference) {
    const auto bell = [&](double v) {
      return SaturateCast(64 * std::exp(Square(difference) * (1 / -v)));
    };
    return (bell(16 * variance) + bell(variance)) / 2;
  });
}

RangeWeights LevelWeights(int level) {
  constexpr float kSteepnessFromLevel2[] = {35, 22, 14, 10, 8};
  const float steepness = kSteepnessFromLevel2[(level < 2 ? 5 : std::min(level, 6)) - 2];
  return RangeWeights::Of([steepness](int difference) {
    const float x = steepness * float(std::abs(difference)) * (1.0f / 255);
    return SaturateCast(kLevelWeightTop *
                        (1 - 0.75f * std::min(x, 1.0f) - 0.25f * std::min(x * 0.25f, 1.0f)));
  });
}

}  // namespace vxcam::superphoto
