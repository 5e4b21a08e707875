// How much a sample counts, by its difference from the pixel that is being filtered.
#pragma once

#include <array>
#include <cstdint>

namespace vxcam::superphoto {

// Entry kNoDifference + d serves a sample that is d above the reference.
inline constexpr int kNoDifference = 255;
inline constexpr int kDifferenceCount = 2 * kNoDifference + 1;

template <typename T>
struct DifferenceTable {
  template <typename ValueOf>
  static constexpr DifferenceTable Of(const ValueOf& value_of) {
    DifferenceTable table{};
    for (int i = 0; i < kDifferenceCount; ++i) table.entries[i] = T(value_of(i - kNoDifference));
    return table;
  }

  constexpr T operator[](int difference) const { return entries[kNoDifference + difference]; }

  // The entries for one reference byte, indexed by the sample itself.
  constexpr const T* Around(int reference) const { return &entries[kNoDifference] - reference; }

  std::array<T, kDifferenceCount> entries;
};

using RangeWeights = DifferenceTable<int32_t>;

// The mean of two bells, `sigma` and four times as wide, 64 at the top. Sigma 0 counts as 1.
RangeWeights vdBuildRangeWeightLut(int sigma);

using RangeWeightPair = std::array<RangeWeights, 2>;
inline RangeWeightPair vdBuildRangeWeightLuts(int sigma1, int sigma2) {
  return {vdBuildRangeWeightLut(sigma1), vdBuildRangeWeightLut(sigma2)};
}

// A steep tent on a shallow one, kLevelWeightTop at the top. They widen over levels 2, 3, 4, 5
// and 6; lower levels count as 5.
inline constexpr int kLevelWeightTop = 256;
RangeWeights LevelWeights(int level);

template <typename Sum>
struct WeightedMean {
  void Add(Sum sample, Sum sample_weight) {
    sum += sample_weight * sample;
    weight += sample_weight;
  }
  float FloatQuotient() const { return float(sum) / float(weight); }

  Sum sum = 0;
  Sum weight = 0;
};

// A tone curve that some filters blend into their result.
using OutputMap = std::array<uint8_t, 256>;

}  // namespace vxcam::superphoto
