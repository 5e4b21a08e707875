/*
 * Picks one ghost level for a burst and turns its frames into masks with it. The level is the
 * median of brightness-weighted differences on a coarse grid, cut to a fixed range, or a constant
 * in broad mode. It has to be known before the first mask is built, since the masks replace the
 * frames it is measured from. The masks are then made one after another, sharing the tables and
 * one work buffer.
 */
#include "engines/superphoto/ghost/measurement.h"

#include <cstdlib>

#include "engines/common/numeric.h"
#include "engines/superphoto/registration/rank.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

constexpr float kLowestLevel = 3;
constexpr float kHighestLevel = 6;
constexpr float kBroadLevel = 4;
constexpr float kBroadScoreSensitivity = 3;

// The grid has at most this many steps a side, the first and last being margins.
constexpr int kGridSteps = 20;

int GridStep(int extent) { return std::max(DivideRoundingUp(extent, kGridSteps), 1); }

}  // namespace

float vdFrameDifferenceMedian(ConstPlane reference, std::span<const Plane> frames, _VDRect rect) {
  if (frames.empty()) return 0;
  const FbRect area = AreaInside(rect, reference.bounds());
  const int step_x = GridStep(area.width), step_y = GridStep(area.height);
  float samples[kGridSteps * kGridSteps];
  size_t count = 0;
  // A side of 100 has step 5 and is sampled at 5 to 90, 18 times. Rounding the step up keeps other
  // sides within that count, so `samples` cannot overflow. Sides of 2 or less give no sample.
  for (int y = area.y + step_y; y < Bottom(area) - step_y; y += step_y) {
    for (int x = area.x + step_x; x < Right(area) - step_x; x += step_x) {
      const uint8_t level = reference.At(x, y);
      int sum = 0;
      for (const Plane& frame : frames) sum += std::abs(level - frame.At(x, y));
      samples[count++] = float(sum) * vdGhostSampleWeights[level];
    }
  }
  // The sums are divided only here, which makes this the median of the mean difference per frame.
  return vdMedianFloat({samples, count}) / float(frames.size());
}

std::optional<float> vdMeasureGhosting(ConstPlane reference, std::span<const Plane> frames,
                                       _VDRect rect, std::span<uint8_t> work, float sensitivity,
                                       GhostMode mode, std::span<float> scores, int threads) {
  const auto fits = [&](Plane frame) { return frame.bounds() == reference.bounds(); };
  if (std::ssize(work) < GhostWorkBytes(reference.width, reference.height) ||
      !std::ranges::all_of(frames, fits))
    return std::nullopt;

  const bool broad = mode == GhostMode::kBroad;
  const float level = broad ? kBroadLevel
                            : std::clamp(vdFrameDifferenceMedian(reference, frames, rect),
                                         kLowestLevel, kHighestLevel);
  GhostDiffTable table, score_table;
  vdBuildGhostDiffTable(level, sensitivity, table);
  if (broad) vdBuildGhostDiffTable(level, kBroadScoreSensitivity, score_table);

  for (size_t i = 0; i < frames.size(); ++i) {
    const float score =
        vdBuildGhostMask(reference, frames[i], table, broad ? &score_table : nullptr, rect,
                         work.data(), mode, threads);
    // Frames beyond the end of `scores` still become masks.
    if (i < scores.size()) scores[i] = score;
  }
  return level;
}

}  // namespace vxcam::superphoto
