// The weighted mean of a luma pixel and five samples, at one look-up a sample and no division.
//
// A tally packs the two sums of the mean into one 32-bit word, so that a sample costs one load and
// one addition: above kWeightBits, the sum of weight * (2 * (sample - pixel) + 1), the pulls in
// halves with half a weight added, which turns the division's rounding down into rounding to
// nearest; below them, the sum of the weights. A table holds each difference's tally, so adding its
// entries forms both sums at once. The limits on the weights keep the sums apart and inside the
// word. The division is a multiplication by the weight's reciprocal, from a table of every weight
// that a tally can reach.
#pragma once

#include "engines/superphoto/denoise/grid.h"
#include "engines/superphoto/denoise/range_weights.h"

namespace vxcam::superphoto {

inline constexpr int kMaxSampleWeight = 100;
inline constexpr int kMaxOwnWeight = 1801;

class LumaTally {
 public:
  static constexpr int kWeightBits = 13;
  static constexpr int kMaxWeight = kMaxOwnWeight + kCrossPoints * kMaxSampleWeight;
  // The largest upper sum: every sample at full weight and 255 above the pixel, and its own.
  static constexpr int64_t kMostHalves =
      int64_t{kCrossPoints} * kMaxSampleWeight * (2 * 255 + 1) + kMaxOwnWeight;
  static_assert(kMaxWeight < 1 << kWeightBits);
  static_assert(kMostHalves * (1 << kWeightBits) + kMaxWeight <= INT32_MAX);

  // `pull` is weight * (sample - pixel); a pixel's own tally has none.
  constexpr LumaTally(int pull, int weight)
      : word_((2 * pull + weight) * (1 << kWeightBits) + weight) {}
  constexpr LumaTally() = default;

  constexpr void operator+=(LumaTally other) { word_ += other.word_; }
  constexpr int weight() const { return word_ & ((1 << kWeightBits) - 1); }
  constexpr int pull() const { return ((word_ >> kWeightBits) - weight()) / 2; }

  // pull / weight to nearest, halves upward; 0 without weight. Dividing the whole word adds 2^-14
  // to the quotient: more than the reciprocal's error can take from a whole number, and too little
  // to lift any other quotient to one.
  int Correction() const {
    return int((int64_t{word_} * kReciprocals[weight()]) >> (kReciprocalBits + kWeightBits + 1));
  }

 private:
  static constexpr int kReciprocalBits = 30;
  static constexpr auto kReciprocals = [] {
    std::array<int32_t, kMaxWeight + 1> table{};
    for (int i = 1; i <= kMaxWeight; ++i) table[i] = ((1 << kReciprocalBits) + i / 2) / i;
    return table;
  }();

  int32_t word_ = 0;
};

class LumaWeights {
 public:
  // Weights are limited to 0 ... kMaxSampleWeight.
  explicit LumaWeights(const RangeWeights& weights)
      : tallies_(DifferenceTable<LumaTally>::Of([&](int difference) {
          const int weight = std::clamp(weights[difference], 0, kMaxSampleWeight);
          return LumaTally(weight * difference, weight);
        })) {}

  LumaTally Tally(int pixel, LumaTally own, const Cross& samples) const {
    const LumaTally* tally_of = tallies_.Around(pixel);
    // The pointer is the table's middle less the pixel. Seeing that, the compiler would work out
    // sample - pixel for each look-up again; the empty asm hides where the pointer comes from, so
    // it is formed once and each look-up is a single indexed load.
    asm("" : "+r"(tally_of));
    LumaTally tally = own;
    for (const int sample : samples) tally += tally_of[sample];
    return tally;
  }

 private:
  DifferenceTable<LumaTally> tallies_;
};

}  // namespace vxcam::superphoto
