// The policy of most kernels: a frame adds its samples times a weight made from its weight bytes.
#pragma once

#include "engines/superphoto/merge/row_loop.h"
#include "engines/superphoto/merge/samplers.h"

namespace vxcam::superphoto::inline merge {

// A byte's weight, and the byte that stands in where a frame has no image.
struct RejectionLevels {
  static constexpr uint8_t kMissing = 0;
  static constexpr uint8_t WeightOf(uint8_t level) { return KeptWeight(level); }
};
struct PlainWeights {
  static constexpr uint8_t kMissing = 1;
  static constexpr uint8_t WeightOf(uint8_t byte) { return byte; }
};
struct SquaredWeights {
  static constexpr uint8_t kMissing = 1;
  static constexpr int WeightOf(uint8_t byte) { return byte * byte; }
};

// `bytes` and `totals` may be null; the compiler moves both tests out of the loop.
template <typename Weights, typename Sample, typename Sum>
void AddWeighted(const uint8_t* __restrict bytes, const Sample* __restrict samples, int count,
                 Sum* __restrict sums, Sum* __restrict totals) {
  for (int i = 0; i < count; ++i) {
    const Sum weight = Weights::WeightOf(bytes ? bytes[i] : Weights::kMissing);
    sums[i] += weight * samples[i];
    if (totals) totals[i] += weight;
  }
}

template <typename Weights, typename Sample, typename Sum, typename Sampler>
void AddFrame(const FrameRow<Sample>& from, const Sampler& sampler, RowSums<Sum>& sums) {
  alignas(16) Sample samples[kStripWidth];
  for (int row = 0; row < from.height; ++row) {
    sampler(from.frame, from.track, Destination{from.x, from.y, row}, samples);
    AddWeighted<Weights>(from.weight_bytes, samples, from.width, sums.weighted[row],
                         row == 0 ? sums.totals : nullptr);
  }
}

template <typename Weights, typename Sum, typename Sample, typename Sampler>
void MergeWeightedMean(const WarpMergeJobOf<Sample>& job, const Area& area, const Rule& rule,
                       const Sampler& sampler) {
  MergeArea<Sum>(job, area, rule, [&](const FrameRow<Sample>& from, RowSums<Sum>& sums) {
    AddFrame<Weights>(from, sampler, sums);
  });
}

}  // namespace vxcam::superphoto::inline merge
