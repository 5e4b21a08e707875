// The two descriptor kernels.
#include "engines/face/landmarks/descriptor.h"

#include <cstdlib>

namespace vxcam::face::landmarks {
namespace {

constexpr int kBins = 8;
constexpr int kCellSide = 4;
constexpr int kCellPitch = 3;  // neighbouring cells share a row or a column
constexpr int kInnerSide = kBlockSide - 2;

using BinOfSector = uint8_t[24];
constexpr BinOfSector kEqualBins = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3,
                                    4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
constexpr BinOfSector kAxisBins = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4,
                                   4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 0, 0};

// 0 ... 23, anticlockwise from the x axis; a quadrant is cut at the slopes 1/4, 1/2, 1, 2 and 4.
int Sector(int dx, int dy) {
  const int a = std::abs(dx), b = std::abs(dy);
  const int steepness = (a <= 4 * b) + (a <= 2 * b) + (a <= b) + (b > 2 * a) + (b > 4 * a);
  const int upper = dx > 0 ? steepness : 11 - steepness;
  return dy < 0 ? upper : 23 - upper;
}

Descriptor Describe(ConstPlane block, const BinOfSector& bin_of_sector) {
  uint16_t magnitudes[kInnerSide][kInnerSide];
  uint8_t sectors[kInnerSide][kInnerSide];
  for (int y = 0; y < kInnerSide; ++y) {
    const uint8_t *above = block.Row(y), *row = block.Row(y + 1), *below = block.Row(y + 2);
    for (int x = 0; x < kInnerSide; ++x) {
      const int dx = row[x + 2] - row[x], dy = below[x + 1] - above[x + 1];
      const int a = std::abs(dx), b = std::abs(dy);
      magnitudes[y][x] = uint16_t(a + b - (std::min(a, b) >> 1));
      sectors[y][x] = uint8_t(Sector(dx, dy));
    }
  }

  Descriptor descriptor = {};
  uint32_t total = 0;
  for (int cell = 0; cell < kDescriptorSize / kBins; ++cell) {
    const int left = cell % 3 * kCellPitch, top = cell / 3 * kCellPitch;
    for (int y = top; y < top + kCellSide; ++y) {
      for (int x = left; x < left + kCellSide; ++x) {
        descriptor[cell * kBins + bin_of_sector[sectors[y][x]]] += magnitudes[y][x];
        total += magnitudes[y][x];
      }
    }
  }
  if (total == 0) return descriptor;
  for (uint16_t& value : descriptor)
    value = uint16_t(std::min<uint32_t>(uint32_t{value} * kOneQ16 / total, UINT16_MAX));
  return descriptor;
}

}  // namespace

Descriptor FfdPatchDescriptorA(ConstPlane block) { return Describe(block, kEqualBins); }
Descriptor FfdPatchDescriptorB(ConstPlane block) { return Describe(block, kAxisBins); }

Descriptor DescribePoint(ConstPlane patch, Point point, DescriptorKernel kernel) {
  const FbRect block = {(point.x >> 10) - 5, (point.y >> 10) - 5, kBlockSide, kBlockSide};
  if (FbRectInside(block, patch.width, patch.height)) return kernel(patch.Crop(block));

  uint8_t samples[kBlockSide * kBlockSide];
  const Plane copy(samples, kBlockSide, kBlockSide);
  for (int y = 0; y < kBlockSide; ++y) {
    for (int x = 0; x < kBlockSide; ++x) copy.At(x, y) = patch.ClampedAt(block.x + x, block.y + y);
  }
  return kernel(copy);
}

}  // namespace vxcam::face::landmarks
