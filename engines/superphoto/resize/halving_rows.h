// The row kernel of halving by 2 x 2 means: one output row from two source rows.
#pragma once

#include <cstdint>

#include "engines/common/simd.h"

namespace vxcam::superphoto {

// The two means, each both as a plain formula and in vectors of 16-bit lanes that hold a pair of
// neighbours, the left one low: both machines are little-endian.
struct BlockMean {
  static constexpr int Of(int a, int b, int c, int d) { return (a + b + c + d) >> 2; }

  template <typename V>
  static V Of(V upper, V lower) {
    namespace hn = simd::hn;
    const V low_byte = hn::Set(hn::DFromV<V>(), 0xff);
    const V sum = hn::Add(hn::Add(hn::And(upper, low_byte), hn::ShiftRight<8>(upper)),
                          hn::Add(hn::And(lower, low_byte), hn::ShiftRight<8>(lower)));
    return hn::ShiftRight<2>(sum);
  }
};

// The rounded mean of the two rows' truncated pair means.
struct MeanOfPairMeans {
  static constexpr int Of(int a, int b, int c, int d) {
    return (uint8_t((a + b) >> 1) + uint8_t((c + d) >> 1) + 1) >> 1;
  }

  template <typename V>
  static V Of(V upper, V lower) {
    namespace hn = simd::hn;
    const V low_byte = hn::Set(hn::DFromV<V>(), 0xff);
    const V upper_mean =
        hn::ShiftRight<1>(hn::Add(hn::And(upper, low_byte), hn::ShiftRight<8>(upper)));
    const V lower_mean =
        hn::ShiftRight<1>(hn::Add(hn::And(lower, low_byte), hn::ShiftRight<8>(lower)));
    return hn::AverageRound(upper_mean, lower_mean);
  }
};

inline constexpr BlockMean kBlockMean;
inline constexpr MeanOfPairMeans kMeanOfPairMeans;

// Columns from `begin` on, each the mean of a 2 x 2 block.
template <typename Mean>
void HalveRowPlainly(const uint8_t* upper, const uint8_t* lower, int begin, int width,
                     uint8_t* __restrict out, Mean) {
  for (int x = begin; x < width; ++x) {
    out[x] = uint8_t(Mean::Of(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]));
  }
}

// `width` outputs, from 2 * width samples of each row.
template <typename Mean>
void HalveRow(const uint8_t* upper, const uint8_t* lower, int width, uint8_t* __restrict out,
              Mean mean) {
  namespace hn = simd::hn;
  const simd::Full<uint8_t> bytes;
  const simd::Full<uint16_t> pairs;
  const simd::Rebind<int16_t, decltype(pairs)> signed_pairs;  // what a demotion to bytes takes
  const simd::Rebind<uint8_t, decltype(pairs)> means;
  const int lanes = int(hn::Lanes(pairs));
  const int vectors_end = simd::WholeVectors(width, lanes);
  for (int x = 0; x < vectors_end; x += lanes) {
    const auto upper_pairs = hn::BitCast(pairs, hn::LoadU(bytes, upper + 2 * x));
    const auto lower_pairs = hn::BitCast(pairs, hn::LoadU(bytes, lower + 2 * x));
    const auto block_means = hn::BitCast(signed_pairs, Mean::Of(upper_pairs, lower_pairs));
    hn::StoreU(hn::DemoteTo(means, block_means), means, out + x);
  }
  HalveRowPlainly(upper, lower, vectors_end, width, out, mean);
}

}  // namespace vxcam::superphoto
