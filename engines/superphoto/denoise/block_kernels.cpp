/*
 * Denoises a block by averaging it with similar blocks around it, each weighted by how little it
 * differs. Two of the denoisers share Search, which turns squared distances into weights by a
 * prepared table, and Store, which divides the sums and blends the block's first row and column
 * with what earlier blocks left there. They therefore depend on the order in which blocks are
 * done, through the weights kept in the target. The fixed-offset denoiser computes its weights
 * directly and only adds to sum planes, without dividing them.
 */
#include "engines/superphoto/denoise/block_kernels.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

// Where the table ends: its tail of smaller weights is cut off.
constexpr int kLeastBlockWeight = 40;
constexpr int kEdgeOwnBlocks = 10;
constexpr Region kBlock{0, 0, kBlockSize, kBlockSize};

// The block itself, three crosses, the diagonals, and a spiral that grows by a quarter of a pixel
// every 0.7 radians.
constexpr Offset kCandidates[] = {{0, 0},  {2, 0},  {-2, 0},  {0, 2},   {0, -2},  {3, 0},   {-3, 0},
                                  {0, 3},  {0, -3}, {7, 0},   {-7, 0},  {0, 7},   {0, -7},  {2, 2},
                                  {2, -2}, {-2, 2}, {-2, -2}, {4, -2},  {5, 0},   {4, 4},   {1, 6},
                                  {-2, 5}, {-5, 2}, {-5, -2}, {-2, -5}, {2, -6},  {6, -4},  {8, 0},
                                  {6, 5},  {1, 8},  {-4, 7},  {-7, 3},  {-7, -3}, {-3, -7}, {2, -8},
                                  {8, -5}, {10, 1}, {7, 7},   {1, 10},  {-5, 9},  {-10, 3}};

// The sums hold pixel times weight, and `weight` is the total that they must be divided by.
struct Matches {
  BlockAccumulator pixels;
  int weight;
};

// Leaves out the blocks that reach into the source's last `margin` rows or columns.
Matches Search(ConstPlane source, Offset at, std::span<const Offset> candidates, int margin,
               const BlockWeightTable& table) {
  // Negative when the source is too small for a block and the margin, and then no candidate
  // passes.
  const int last_x = source.width - kBlockSize - margin,
            last_y = source.height - kBlockSize - margin;
  Matches matches{};
  for (const Offset offset : candidates) {
    const int x = at.x + offset.x, y = at.y + offset.y;
    if (x < 0 || y < 0 || x > last_x || y > last_y) continue;
    const uint8_t* const other = &source.At(x, y);
    const int weight =
        table.Of(vdBlockSSD8x8(&source.At(at.x, at.y), source.stride, other, source.stride));
    if (weight == 0) continue;
    matches.weight += weight;
    vdAccumulateBlock8x8(other, source.stride, matches.pixels, uint16_t(weight));
  }
  return matches;
}

// Only the first column and row carry earlier weight, and the corner pixel carries both. Elsewhere
// the old pixel is multiplied by 0 and so replaced. A pixel of 100 with earlier weight 200 and a
// new mean of 120 with weight 600 give (20000 + 72000) / 800 = 115.
void Store(const Matches& matches, BlockTarget target) {
  kBlock.ForEach([&](int x, int y) {
    const int earlier = (x == 0 ? target.weight_left : 0) + (y == 0 ? target.weight_above : 0);
    uint8_t& pixel = target.pixels.At(x, y);
    const int sum = pixel * earlier + matches.pixels.sums[y * kBlockSize + x];
    pixel = SaturateCast<uint8_t>(float(sum) / float(matches.weight + earlier));
  });
  // Set only after the loop, which still needs the earlier weights.
  target.weight_left = target.weight_above = matches.weight;
}

// The outer ring, and the corners just inside it.
constexpr bool IsEdgePixel(int x, int y) {
  // The product is 0 on the ring, 1 at the inner corners, and 2 or more further in.
  const int inward_x = std::min(x, kBlockSize - 1 - x), inward_y = std::min(y, kBlockSize - 1 - y);
  return inward_x * inward_y <= 1;
}

}  // namespace

// Entry i holds the weight for a distance of i steps. The first 64 * offset entries keep the full
// weight, and from there it falls to 1/e over a distance of `decay`.
BlockWeightTable vdBuildBlockWeightTable(int length, int decay, int offset) {
  constexpr int kStep = BlockWeightTable::kDistancePerEntry;
  length = std::max(length, 0);
  BlockWeightTable table{NewZeroedArray<int32_t>(int64_t{length} + 1), 0};
  const float per_distance = 1.0f / float(std::max(decay, 1));
  for (int i = 0; i < table.weights.size(); ++i) {
    const float distance = float(kStep * std::max(i - 64 * int64_t{offset}, int64_t{0}));
    table.weights[i] =
        SaturateCast(kFullBlockWeight * std::exp(double(-(per_distance * distance))));
    // This entry keeps its small weight, but the cutoff stays at the one before it. The entries
    // after it stay 0 from the allocation.
    if (table.weights[i] < kLeastBlockWeight) break;
    table.cutoff = kStep * i;
  }
  return table;
}

int vdBlockSSD8x8(const uint8_t* a, int stride_a, const uint8_t* b, int stride_b) {
  // Gathered unpadded first, so that the sum is one run of whole vectors.
  uint8_t first[kBlockSize * kBlockSize], second[kBlockSize * kBlockSize];
  for (int y = 0; y < kBlockSize; ++y) {
    std::memcpy(first + y * kBlockSize, a + y * stride_a, kBlockSize);
    std::memcpy(second + y * kBlockSize, b + y * stride_b, kBlockSize);
  }
  int sum = 0;
  for (int i = 0; i < kBlockSize * kBlockSize; ++i) sum += Square(first[i] - second[i]);
  return sum;
}

void vdDenoiseBlock(ConstPlane source, Offset at, const BlockWeightTable& table, float amount,
                    BlockTarget target) {
  // The block itself is left out here because it is added below with weights of its own. That also
  // keeps the total above 0 when nothing matches.
  Matches matches = Search(source, at, std::span(kCandidates).subspan(1), 2, table);

  // The block itself counts once in the middle and ten times at the edge. The sums are scaled to
  // one common weight.
  const int others = matches.weight;
  matches.weight += kFullBlockWeight;
  const float edge_scale =
      float(matches.weight) / float(others + kEdgeOwnBlocks * kFullBlockWeight);
  // This factor makes the weights add up to matches.weight for any amount, so that Store can
  // divide by it. If the others weigh two full blocks and the amount is 0.5, the total is 3. In
  // the middle it is 0.5 * 2 + 2 = 3. At the edge the scale is 3 / 12 = 0.25, and 0.125 * 2 + 2.75
  // = 3. An amount of 0 gives back the source pixel.
  const double unfiltered = (1.0 - amount) * (1.0 + double(others) / kFullBlockWeight);
  const float of_others[] = {amount, amount * edge_scale};
  const float of_own[] = {float(unfiltered + amount),
                          float(kEdgeOwnBlocks * double(amount) * edge_scale + unfiltered)};
  kBlock.ForEach([&](int x, int y) {
    const bool edge = IsEdgePixel(x, y);
    const int own = kFullBlockWeight * source.At(at.x + x, at.y + y);
    int32_t& sum = matches.pixels.sums[y * kBlockSize + x];
    sum = SaturateCast(of_others[edge] * float(sum) + of_own[edge] * float(own));
  });
  Store(matches, target);
}

// Counts the block itself as an ordinary candidate. With no margin it is found even in the last
// rows and columns.
void vdDenoiseBlockPlain(ConstPlane source, Offset at, const BlockWeightTable& table,
                         BlockTarget target) {
  Store(Search(source, at, kCandidates, 0, table), target);
}

// The weights are summed for each pixel, so blocks may overlap at will and each pixel can still be
// divided by its own total.
void vdAccumulateBlockPair8x8(ConstPlane block, SumPlanes sums, Offset at, int weight) {
  kBlock.ForEach([&](int x, int y) {
    sums.pixels.At(at.x + x, at.y + y) += weight * block.At(x, y);
    sums.weights.At(at.x + x, at.y + y) += weight;
  });
}

int vdDenoiseBlockFixedOffsets(ConstPlane source, Offset at, int cutoff, float decay,
                               SumPlanes sums) {
  int kept = 0;
  const auto consider = [&](int dx, int dy) {
    // Unlike Search, this moves a block that would reach outside back into the picture. Near a
    // border several offsets can so land on one block, which then counts each time, in the result
    // too.
    const ConstPlane other =
        source.Crop({std::clamp(at.x + dx, 0, source.width - kBlockSize),
                     std::clamp(at.y + dy, 0, source.height - kBlockSize), kBlockSize, kBlockSize});
    const int distance =
        vdBlockSSD8x8(&source.At(at.x, at.y), source.stride, other.data, other.stride);
    // At a cutoff of 0 not even the block itself is kept.
    if (distance >= cutoff) return;
    vdAccumulateBlockPair8x8(
        other, sums, at,
        SaturateCast<int16_t>(kFullBlockWeight * std::exp(-distance / double(decay))));
    ++kept;
  };
  consider(0, 0);
  for (const int reach : {1, 7, 9}) {
    TapWindow{reach, reach}.Around(0, 0).ForEach(
        [&](int dx, int dy) {
          // The centre was counted above and must not be added again by each round.
          if (dx != 0 || dy != 0) consider(dx, dy);
        },
        reach);
  }
  return kept;
}

}  // namespace vxcam::superphoto
