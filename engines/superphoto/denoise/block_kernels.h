// The work of the block-matching denoiser on one block.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/denoise/region.h"

namespace vxcam::superphoto {

inline constexpr int kBlockSize = 8;
inline constexpr int kFullBlockWeight = 4096;

// A block's weight by its sum of squared differences from the block that is being filtered.
struct BlockWeightTable {
  static constexpr int kDistancePerEntry = 32;

  int Of(int distance) const {
    return distance < cutoff ? weights[distance / kDistancePerEntry] : 0;
  }

  HeapArray<int32_t> weights;  // empty without memory
  int cutoff;
};

// Full weight for the first 64 * offset entries, then exp(-distance / decay), cut off below 1% or
// after `length` entries.
BlockWeightTable vdBuildBlockWeightTable(int length, int decay, int offset);

int vdBlockSSD8x8(const uint8_t* a, int stride_a, const uint8_t* b, int stride_b);

// Weighted sums of rows of eight pixels.
template <int kRows>
struct RowAccumulator {
  void Add(const uint8_t* pixels, int stride, uint16_t weight) {
    for (int y = 0; y < kRows; ++y, pixels += stride) {
      for (int x = 0; x < kBlockSize; ++x) sums[y * kBlockSize + x] += weight * pixels[x];
    }
  }

  std::array<int32_t, kRows * kBlockSize> sums;
};

using BlockAccumulator = RowAccumulator<kBlockSize>;
inline void vdAccumulateBlock8x8(const uint8_t* block, int stride, BlockAccumulator& sums,
                                 uint16_t weight) {
  sums.Add(block, stride, weight);
}

using HalfBlockAccumulator = RowAccumulator<kBlockSize / 2>;
using HalfBlockSums = decltype(HalfBlockAccumulator::sums);
inline HalfBlockAccumulator vdLoadAccumulator4x8(const HalfBlockSums& sums) { return {sums}; }
inline HalfBlockSums vdStoreAccumulator4x8(const HalfBlockAccumulator& half) { return half.sums; }
inline void vdAccumulateRows4x8(const uint8_t* rows, int stride, HalfBlockAccumulator& half,
                                uint16_t weight) {
  half.Add(rows, stride, weight);
}

// Where a block goes. Its first column and row are blended with what its neighbours left there, by
// their weights, and then both weights become the block's own.
struct BlockTarget {
  Plane pixels;
  int32_t& weight_left;
  int32_t& weight_above;
};

// Searches forty places around `at`, and takes `amount` (0 ... 1) of the mean.
void vdDenoiseBlock(ConstPlane source, Offset at, const BlockWeightTable& table, float amount,
                    BlockTarget target);

// The plain mean of the block and those of the same places that lie inside the source.
void vdDenoiseBlockPlain(ConstPlane source, Offset at, const BlockWeightTable& table,
                         BlockTarget target);

// Two planes of running sums: of weight * pixel, and of the weights.
struct SumPlanes {
  PlaneView<int32_t> pixels;
  PlaneView<int32_t> weights;
};

void vdAccumulateBlockPair8x8(ConstPlane block, SumPlanes sums, Offset at, int weight);

// Adds the block, and those 1, 7 and 9 pixels away in eight directions that are nearer than
// `cutoff`, to its place in `sums`. Returns how many were added.
int vdDenoiseBlockFixedOffsets(ConstPlane source, Offset at, int cutoff, float decay,
                               SumPlanes sums);

}  // namespace vxcam::superphoto
