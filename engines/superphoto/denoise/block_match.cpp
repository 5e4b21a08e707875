#include "engines/superphoto/denoise/block_match.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/block_kernels.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

constexpr int kThreads = 4;
constexpr int kBlockStep = kBlockSize - 1;
constexpr int kTableLength = 10000;
constexpr int kWeightDecay = 25600;

// Where the blocks lie along one axis. The last one is moved back to end at the edge.
struct BlockAxis {
  int count() const { return DivideRoundingUp(extent - kBlockSize, kBlockStep) + 1; }
  int Start(int block) const {
    return block == count() ? extent : std::min(block * kBlockStep, extent - kBlockSize);
  }

  int extent;
};

// A band owns the pixel rows from the start of its first block row to that of the next band's. It
// works in a strip of its own, and begins with the block row above it, which its first row blends.
bool DenoiseBand(ConstPlane source, Plane destination, Range block_rows,
                 const BlockWeightTable& table, float amount) {
  const BlockAxis across{source.width}, down{source.height};
  const OwnedPlane owned_strip = OwnedPlane::Filled(SystemHeap(), source.width, kBlockSize, 0);
  const HeapArray<int32_t> weights_above = NewZeroedArray<int32_t>(across.count());
  if (!owned_strip || !weights_above) return false;
  const Plane strip = owned_strip.view();

  for (int row = std::max(block_rows.first - 1, 0); row <= block_rows.last; ++row) {
    const int y = down.Start(row);
    int32_t weight_left = 0;
    for (int column = 0; column < across.count(); ++column) {
      const int x = across.Start(column);
      vdDenoiseBlock(
          source, {x, y}, table, amount,
          {strip.Crop({x, 0, kBlockSize, kBlockSize}), weight_left, weights_above[column]});
    }
    const FbRect finished{0, y, source.width, down.Start(row + 1) - y};
    if (row >= block_rows.first) {
      CopyPlane(strip.Crop({0, 0, finished.width, finished.height}), destination.Crop(finished));
    }
    std::copy_n(strip.ClampedRow(finished.height), strip.width, strip.Row(0));
  }
  return true;
}

}  // namespace

bool vdBlockMatchDenoise(ConstPlane source, Plane destination, float strength) {
  if (source.width < kBlockSize || source.height < kBlockSize) {
    CopyPlane(source, destination);
    return true;
  }
  OwnedPlane unfiltered;
  if (source.data == destination.data) {
    unfiltered = OwnedPlane::CopyOf(SystemHeap(), source);
    source = unfiltered.view();
  }
  const BlockWeightTable table = vdBuildBlockWeightTable(kTableLength, kWeightDecay, 0);
  if (!source || !table.weights) return false;

  const float amount = strength > 0 ? std::min(float(strength * 0.1), 1.0f) : 0;
  return TryForEachRange(BlockAxis{source.height}.count(), kThreads, [&](Range block_rows) {
    return DenoiseBand(source, destination, block_rows, table, amount);
  });
}

float vdEstimateNoiseVariance(ConstPlane image) {
  const auto step = [](int extent) { return SaturateCast(0.9999 + 0.01 * extent); };
  int sum = 0, count = 0;
  for (int y = 0; y < image.height; y += step(image.height)) {
    for (int x = 0; x < image.width - 1; x += step(image.width), ++count) {
      sum += Square(image.At(x, y) - image.At(x + 1, y));
    }
  }
  return count > 0 ? float(sum) / float(count) : NAN;
}

}  // namespace vxcam::superphoto
