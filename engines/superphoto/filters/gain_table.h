// How much a sharpener adds to a sample for each size of its detail.
#pragma once

#include "engines/common/numeric.h"

namespace vxcam::superphoto {

// Fine and medium details, where the noise lives, get only part of the amount.
struct GainCurve {
  float fine_factor;
  float medium_factor;
  float threshold_scale;
  float cap;  // in levels
};

// The largest fine and medium details, in whole levels.
inline float FineLimit(float threshold) { return std::trunc(0.75f * threshold); }
inline float MediumLimit(float threshold) { return std::trunc(1.5f * threshold); }

// Above `knee` a gain grows only by one in `divisor`. The default changes nothing.
struct GainKnee {
  static constexpr GainKnee Ceiling(int most) { return {most, INT32_MAX}; }
  constexpr int operator()(int gain) const {
    return gain > knee ? knee + (gain - knee) / divisor : gain;
  }

  int knee = 0;
  int divisor = 1;
};

// For samples of 0 ... kTop.
template <int kTop>
class GainTable {
 public:
  static constexpr int kMaxDetail = 4 * kTop;

  GainTable(GainCurve curve, float amount, float threshold, GainKnee knee = {}) {
    const float fine = curve.threshold_scale * FineLimit(threshold);
    const float medium = curve.threshold_scale * MediumLimit(threshold);
    for (int detail = 0; detail <= kMaxDetail; ++detail) {
      const float levels = float(detail) * 0.25f;
      const float factor = levels <= fine     ? curve.fine_factor
                           : levels <= medium ? curve.medium_factor
                                              : 1.0f;
      const int gain = knee(SaturateCast<int16_t>(std::min(levels * (amount * factor), curve.cap)));
      gains_[kMaxDetail + detail] = int16_t(std::max(gain, -kTop));
      gains_[kMaxDetail - detail] = int16_t(-gains_[kMaxDetail + detail]);
    }
  }

  // Turns details in quarter levels, within +-kMaxDetail, into gains in levels, within +-kTop.
  void LookUp(int16_t* values, int count) const {
    const int16_t* const gain_of = gains_ + kMaxDetail;
#pragma GCC unroll 8
    for (int i = 0; i < count; ++i) {
      values[i] = gain_of[values[i]];
      asm("");  // keeps the loop scalar: with no gather instruction, vectors only slow it down
    }
  }

 private:
  int16_t gains_[2 * kMaxDetail + 1];
};

}  // namespace vxcam::superphoto
