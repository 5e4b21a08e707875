// The ghost masks of a burst, and their sum.
#include "engines/superphoto/core/ghosts.h"

#include <cmath>

#include "engines/common/numeric.h"
#include "engines/superphoto/ghost/measurement.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

constexpr float kLowestLevel = 1;
constexpr float kHighestLevel = 8;
constexpr float kMostSensitivity = 2.5;

// The reference's weight where it stands alone, and the masks' top for several exposures.
constexpr int kLoneWeight = 8;
constexpr int kLoneCleanWeight = 4;
constexpr int kExposureMaskTop = 16;

_VDRect Scaled(_VDRect rect, float ratio) {
  return {SaturateCast(rect.x0 * ratio + 0.5), SaturateCast(rect.y0 * ratio + 0.5),
          SaturateCast(rect.x1 * ratio), SaturateCast(rect.y1 * ratio)};
}

// A burst that could not be measured, or gave no number, counts as free of ghosts.
float LimitedLevel(std::optional<float> level) {
  const float value = level.value_or(kLowestLevel);
  return std::isnan(value) ? kLowestLevel : std::clamp(value, kLowestLevel, kHighestLevel);
}

// Modulo 256, over the rows `rows` of planes of one size that are stored whole.
void SumMasks(std::span<const Plane> masks, Plane sum, Range rows) {
  const int begin = rows.first * sum.width, end = (rows.last + 1) * sum.width;
  std::copy(masks[0].data + begin, masks[0].data + end, sum.data + begin);
  for (const Plane mask : masks.subspan(1)) {
    for (int i = begin; i < end; ++i) sum.data[i] += mask.data[i];
  }
}

}  // namespace

float vdGetGhostLevel(Burst& burst) {
  const TraceScope trace(__func__);
  const Engine& engine = burst.engine;
  const _VDOFRegistration& tracker = *engine.registration;
  const int scale = vdGetMotionScale(tracker.width, tracker.height, engine.switches.algorithm);
  const float ratio = float(burst.weightImages[0].width) / float(tracker.width);
  const float sensitivity =
      std::min(float(engine.tuning.ghostSensitivity * 0.03), kMostSensitivity);
  const std::optional level = vdMeasureGhosting(
      tracker.reference.Halved(FbLog2(scale)),
      std::span(burst.weightImages).first(burst.mergeCount), Scaled(burst.validRect, ratio),
      engine.workBuffer.span().subspan(tracker.PyramidBytes()), sensitivity, GhostMode::kScored,
      burst.ghostScores, engine.threads());
  return LimitedLevel(level);
}

float GhostScoreLimit(int sensitivity, bool noisy) {
  return std::max(0.5f - (noisy ? 0.0075f : 0.006f) * float(sensitivity), 0.05f);
}

void vdDropGhostedFrames(Burst& burst, float score_limit) {
  burst.KeepIf([&](int position) { return !(burst.ghostScores[position] > score_limit); });
}

void DistrustParallax(Burst& burst) {
  if (!burst.stereo.motionMask) return;
  adjustWeightImagesWithInlierMask(
      burst.stereo, std::span(burst.weightImages).first(burst.mergeCount), kFullWeight);
}

void vdBuildReferenceWeightImage(Burst& burst) {
  const TraceScope trace(__func__);
  const Engine& engine = burst.engine;
  const Algorithm algorithm = engine.switches.algorithm;
  const int count = burst.mergeCount;
  const Plane weights = burst.weightImages[count];
  if (count == 0) {
    const bool clean = algorithm == Algorithm::kSuperPhoto && !IsNoisy(engine.findings.ghostLevel);
    return FillPlane(weights, clean ? kLoneCleanWeight : kLoneWeight);
  }

  const Plane sum = engine.Scratch(SizeOf(weights));
  // Each row of the sum, and of the weights, is its own: bands give the bytes of one thread.
  ForEachRange(sum.height, engine.threads(), [&](Range rows) {
    SumMasks(std::span(burst.weightImages).first(count), sum, rows);
  });
  const int mask_top = algorithm == Algorithm::kMultiExposure ? kExposureMaskTop : kFullWeight;
  const int harmless = mask_top * count - kLoneWeight;

  const Transform& view = burst.forwardGrids[count][0];
  const float ratio = float(weights.width) / float(engine.geometry.region.width);
  const float step = view(0, 0) * burst.workScale;
  const int left = SaturateCast(ratio * view(0, 2));
  const auto top = ratio * view(1, 2);
  const auto row_scale = view(1, 1);
  const auto work_scale = burst.workScale;
  ForEachRange(weights.height, engine.threads(), [&](Range rows) {
    // Locals: a byte that the loop stores could otherwise be any of these, to the compiler.
    const int width = weights.width, last_column = sum.width - 1, first = left, lowest = harmless;
    const float column_step = step;
    for (int y = rows.first; y <= rows.last; ++y) {
      const auto source_y = top + float(y) * row_scale * work_scale;
      const uint8_t* const from = sum.ClampedRow(SaturateCast(source_y));
      uint8_t* const to = weights.Row(y);
      float offset = 0;
      for (int x = 0; x < width; ++x, offset += column_step) {
        const int source_x = std::clamp(first + SaturateCast<int16_t>(offset), 0, last_column);
        to[x] = uint8_t(std::max(from[source_x] - lowest, 0));
      }
    }
  });
}

}  // namespace vxcam::superphoto
