// Samples the aligned frames on a coarse lattice.
#include "engines/superphoto/core/residual.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/ghost/difference_table.h"
#include "engines/superphoto/registration/points.h"
#include "engines/superphoto/registration/rank.h"

namespace vxcam::superphoto {
namespace {

// Each cell starts a lattice of its own, so there can be more than 40 x 40 places. Once the array
// is full, the rest are skipped.
constexpr size_t kMostSamples = 45 * 45;

// A fortieth of the extent, brought up to a whole step: 1010 gives 26.2499 and so 26. It is at
// least 1 for any positive extent, without which the sampling loops would not end.
int LatticeStep(int extent) { return SaturateCast(0.9999 + 0.025 * extent); }

// The corners are inclusive. Multiplying before dividing makes neighbouring cells meet without a
// gap when the size is not a multiple of kGridSide.
_VDRect CellRect(int cell, ConstPlane output) {
  const int column = cell % kGridSide, row = cell / kGridSide;
  return {column * output.width / kGridSide, row * output.height / kGridSide,
          (column + 1) * output.width / kGridSide - 1, (row + 1) * output.height / kGridSide - 1};
}

struct Sampler {
  int Read(int frame, int cell, int x, int y) const {
    // Maps a place in the output into the frame by its cell's transform, and takes the nearest
    // pixel.
    const ImagePoint at = MapPoint(grids[frame][cell], {float(x), float(y)});
    return frames[frame].ClampedAt(SaturateCast(at.x + 0.5), SaturateCast(at.y + 0.5));
  }

  bool IsMasked(int frame, int x, int y) const {
    if (masks.empty()) return false;
    // Masks may be smaller than the frames. One ratio, taken from the widths, serves both axes.
    const float ratio = float(masks[0].width) / float(frames[0].width);
    return masks[frame].ClampedAt(SaturateCast(float(x) * ratio), SaturateCast(float(y) * ratio)) !=
           0;
  }

  // As if all the other frames had counted, and summed over them.
  float Distance(int cell, int x, int y) const {
    const int level = whole ? Read(others, cell, x, y) : frames[others].ClampedAt(x, y);
    int sum = 0, count = 0;
    for (int frame = 0; frame < others; ++frame) {
      if (IsMasked(frame, x, y)) continue;
      sum += std::abs(Read(frame, cell, x, y) - level);
      ++count;
    }
    // With four other frames, one of them masked, and differences of 2, 3 and 4, this is 9 * 4 / 3
    // = 12 before the weight. A place that is masked in all of them counts as 0.
    return count ? float(sum * others) * vdGhostSampleWeights[level] / float(count) : 0;
  }

  std::span<const ConstPlane> frames;
  WeightImages masks;
  TransformGrids grids;
  bool whole;
  // The reference is the last frame, so this is both the number of the others and its index.
  int others = int(frames.size()) - 1;
};

}  // namespace

float vdEstimateResidualError(PlaneList list, WeightImages masks, TransformGrids forward_grids,
                              _VDRect rect, CellGrid cell_grid) {
  const Sampler sampler{list.frames, masks, forward_grids, cell_grid == CellGrid::kWhole};
  const int step_x = LatticeStep(list.output.width), step_y = LatticeStep(list.output.height);
  float distances[kMostSamples];
  size_t count = 0;
  for (int cell = 0; cell < kGridCells; ++cell) {
    _VDRect area = CellRect(cell, list.output);
    if (!sampler.whole) {
      area = {std::max(area.x0, rect.x0), std::max(area.y0, rect.y0), std::min(area.x1, rect.x1),
              std::min(area.y1, rect.y1)};
    }
    for (int y = area.y0; y < area.y1; y += step_y) {
      for (int x = area.x0; x < area.x1 && count < kMostSamples; x += step_x) {
        distances[count++] = sampler.Distance(cell, x, y);
      }
    }
  }
  // Turns the median of the sums into a mean per frame.
  return vdMedianFloat({distances, count}) / float(sampler.others);
}

}  // namespace vxcam::superphoto
