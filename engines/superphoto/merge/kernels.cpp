// The weighted means of the four merge modes. They differ only in these rules, down to the bit.
#include "engines/superphoto/merge/kernels.h"

#include <cmath>

#include "engines/superphoto/merge/range_report.h"
#include "engines/superphoto/merge/weighted_mean.h"

namespace vxcam::superphoto::inline merge {
namespace {

constexpr float kToNearest = 0.5f;

bool WarpsReference(const WarpMergeJob& job) { return job.cell_grid == CellGrid::kWhole; }

ReferencePath IfWarped(const WarpMergeJob& job, ReferencePath path) {
  return WarpsReference(job) ? path : ReferencePath::kUnwarped;
}

Stepping::Step StepOf(const WarpMergeJob& job) {
  const int most_frames_divided = job.upscale ? 6 : 4;
  return job.frame_count() <= most_frames_divided ? Stepping::kDivision : Stepping::kReciprocal;
}

Quotient RoundedIfAlone(const WarpMergeJob& job) {
  return WarpsReference(job) && !job.paired ? Quotient::kReciprocalRounded : Quotient::kReciprocal;
}

// Its sums fit 16 bits.
void MergeShortBurst(const WarpMergeJob& job, const Area& area, const Rule& rule,
                     PlaneSampler sampler) {
  MergeWeightedMean<RejectionLevels, uint16_t>(job, area, rule, sampler);
}

void MergeNearestPixels(const WarpMergeJob& job, const Area& area, bool in_pairs) {
  const Rule rule = {.block_width = in_pairs ? 2 : 1,
                     .stepping = {.offset = kToNearest, .step = StepOf(job)},
                     .reference = IfWarped(job, ReferencePath::kHeld),
                     .quotient = RoundedIfAlone(job)};
  MergeShortBurst(job, area, rule, in_pairs ? SamplePairs : SamplePixels);
}

void UpscaleThroughTable(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.step = StepOf(job), .wide = !WarpsReference(job)},
                     .reference = IfWarped(job, ReferencePath::kHeldOneStepIn)};
  MergeShortBurst(job, area, rule, SampleFixedPoint);
}

void UpscaleWithWeights(const WarpMergeJob& job, const Area& area, RangeReport& report) {
  const Rule rule = {.stepping = {.step = StepOf(job)},
                     .reference = job.paired ? ReferencePath::kWarped : ReferencePath::kHeld,
                     .weights = {.snap = WeightPlacement::kRounded},
                     .quotient = job.paired ? Quotient::kReciprocal : Quotient::kExact};
  MergeArea<uint16_t>(job, area, rule, [&](const FrameRow<uint8_t>& from, RowSums<uint16_t>& sums) {
    if (!job.paired) report.Check(job, area, from);
    AddFrame<RejectionLevels>(from, SampleFixedPoint, sums);
  });
}

void UpscaleWithoutWeights(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.step = StepOf(job)}, .quotient = Quotient::kReciprocal};
  MergeWeightedMean<PlainWeights, uint16_t>(job, area, rule, SampleFloat);
}

// A pair reads two neighbouring pixels, which is only right while the output keeps the scale.
bool KeepsScale(const WarpMergeJob& job, int cell) {
  const int reference = job.frame_count() - 1;
  return reference < int(job.inverse_grids.size()) &&
         std::abs(job.inverse_grids[reference][cell][0] - 1.0) < 0.1;
}

WeightPlacement::Follow RowOfWeights(bool from_reference) {
  return from_reference ? WeightPlacement::kReference : WeightPlacement::kReferenceColumn;
}

}  // namespace

void vdWarpMergeWeighted(const WarpMergeJob& job, const Area& area) {
  const int frames = job.frame_count();
  if (frames > kMaxShortBurst || (frames == 1 && !job.upscale))
    return vdAccumulateWarpedFrames(job, area);
  if (job.upscale) return UpscaleThroughTable(job, area);
  MergeNearestPixels(job, area, true);
}

void vdAccumulateWarpedFrames(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.offset = kToNearest, .shift = Stepping::kFirstInY},
                     .reference = IfWarped(job, ReferencePath::kWarped)};
  MergeWeightedMean<RejectionLevels, int32_t>(job, area, rule, SamplePixels);
}

void vdWarpMergeNearest(const WarpMergeJob& job, const Area& area, RangeReport& report) {
  // Every longer burst merges by phase, sixteen and nineteen frames too: copying the reference for
  // just those two lengths would throw away all other pictures of the burst.
  if (job.frame_count() > kMaxShortBurst) return MergeByPhase(job, area);
  if (!job.upscale) return MergeNearestPixels(job, area, job.paired || KeepsScale(job, area.cell));
  if (job.unweighted) return UpscaleWithoutWeights(job, area);
  UpscaleWithWeights(job, area, report);
}

void vdWarpMergeFrameCount(const WarpMergeJob& job, const Area& area) {
  if (job.upscale) {
    const Rule rule = {.weights = {.snap = WeightPlacement::kRounded}};
    return MergeWeightedMean<PlainWeights, int32_t>(job, area, rule, SampleFixedPoint);
  }
  const Rule rule = {.block_width = 2,
                     .stepping = {.offset = kToNearest},
                     .weights = {.follow = RowOfWeights(job.paired || WarpsReference(job))},
                     .quotient = job.paired ? Quotient::kReciprocal : Quotient::kReciprocalRounded};
  if (job.paired) return MergeWeightedMean<PlainWeights, int32_t>(job, area, rule, SamplePairs);
  MergeWeightedMean<SquaredWeights, int32_t>(job, area, rule, SamplePairs);
}

void vdMergeCellBlocks(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.block_width = 2,
                     .block_height = 2,
                     .stepping = {.offset = kToNearest},
                     .reference = ReferencePath::kHeld,
                     .weights = {.follow = RowOfWeights(WarpsReference(job))},
                     .quotient = RoundedIfAlone(job)};
  MergeShortBurst(job, area, rule, SampleQuads);
}

}  // namespace vxcam::superphoto::inline merge
