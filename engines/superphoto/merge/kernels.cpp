// The kernels of the four merge modes. Each is one Rule for the row loop of row_loop.h and one way
// of sampling a frame from samplers.h. A Rule answers four questions:
//
//   sampling   which pixels of a frame make a sample, and how many output pixels share it;
//   steps      how a frame's position moves along an output row (see row_stepper.h);
//   weights    where the weight bytes of an output pixel are read (see weight_lookup.h);
//   rounding   how the weighted sum becomes the output byte (see quotient.h).
//
// The kernels answer them in slightly different ways: one rounds to nearest where another
// truncates, one divides where another multiplies by a reciprocal. Each difference moves some
// outputs by a level, or a position across a pixel's edge. The merges' outputs are pinned with all
// of them, so they are kept as they are and named here, each where a kernel chooses it.
#include "engines/superphoto/merge/kernels.h"

#include <cmath>

#include "engines/superphoto/merge/range_report.h"
#include "engines/superphoto/merge/weighted_mean.h"

namespace vxcam::superphoto::inline merge {
namespace {

// Positions start half a pixel on, so that truncating one finds the nearest pixel.
constexpr float kToNearest = 0.5f;

// With CellGrid::kWhole the reference is warped through its own transforms; otherwise it is read
// where the output pixel lies, and the weights with it.
bool WarpsReference(const WarpMergeJob& job) { return job.cell_grid == CellGrid::kWhole; }

ReferencePath IfWarped(const WarpMergeJob& job, ReferencePath path) {
  return WarpsReference(job) ? path : ReferencePath::kUnwarped;
}

// A row's step is the distance between its ends over the columns between them. Short bursts
// divide by the columns, longer ones multiply by the reciprocal of their count. The two can differ
// in the step's last bit, and each burst length keeps the one that its outputs were made with.
Stepping::Step StepOf(const WarpMergeJob& job) {
  const int most_frames_divided = job.upscale ? 6 : 4;
  return job.frame_count() <= most_frames_divided ? Stepping::kDivision : Stepping::kReciprocal;
}

// A lone plane whose reference is warped, which is the engine's luma, rounds its mean to the
// nearest level. The planes of a pair, and merges that read the reference where it lies,
// truncate it.
Quotient RoundedIfAlone(const WarpMergeJob& job) {
  return WarpsReference(job) && !job.paired ? Quotient::kReciprocalRounded : Quotient::kReciprocal;
}

// A pair of output columns shares one position in each frame and takes the frame's pixel and the
// next. That is only right while the output keeps the frames' scale, which the reference's own
// transform tells.
bool KeepsScale(const WarpMergeJob& job, int cell) {
  const int reference = job.frame_count() - 1;
  return reference < int(job.inverse_grids.size()) &&
         std::abs(job.inverse_grids[reference][cell][0] - 1.0) < 0.1;
}

// Its sums fit 16 bits.
void MergeShortBurst(const WarpMergeJob& job, const Area& area, const Rule& rule,
                     PlaneSampler sampler) {
  MergeWeightedMean<RejectionLevels, uint16_t>(job, area, rule, sampler);
}

// Sampling: each frame's nearest pixel, in pairs of columns or one by one.
// Steps: from half a pixel on; divided for up to four frames.
// Weights: kFullWeight less the byte where the reference lies; its row held, as the reference's
// row is.
// Rounding: sum * (1 / total), to nearest if RoundedIfAlone says so; through a table the index
// n / total * sum, truncated.
void MergeNearestPixels(const WarpMergeJob& job, const Area& area, bool in_pairs) {
  const Rule rule = {.block_width = in_pairs ? 2 : 1,
                     .stepping = {.offset = kToNearest, .step = StepOf(job)},
                     .reference = IfWarped(job, ReferencePath::kHeld),
                     .quotient = RoundedIfAlone(job)};
  MergeShortBurst(job, area, rule, in_pairs ? SamplePairs : SamplePixels);
}

// Sampling: bilinear in 16.16 fixed point, one output pixel at a time.
// Steps: from the transform's own value; divided for up to six frames. Where the reference is read
// in place the step keeps its double precision; the positions are single precision either way.
// Weights: kFullWeight less the byte where the reference lies, whose y is held at its value one
// column in.
// Rounding: the table's index n * sum / total, or without a table sum / total; truncated.
void UpscaleThroughTable(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.step = StepOf(job), .wide = !WarpsReference(job)},
                     .reference = IfWarped(job, ReferencePath::kHeldOneStepIn)};
  MergeShortBurst(job, area, rule, SampleFixedPoint);
}

// Sampling: bilinear in 16.16 fixed point, one output pixel at a time.
// Steps: from the transform's own value; divided for up to six frames.
// Weights: kFullWeight less the byte at the reference's nearest pixel, scaled by one column less
// than the images have. A lone plane holds the reference's y along the row, the planes of a pair
// do not.
// Rounding: a lone plane divides, sum / total; a pair multiplies, sum * (1 / total). Both truncate.
// A lone plane also tells the log when a position leaves its frame.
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

// Sampling: bilinear in single precision, one output pixel at a time.
// Steps: from the transform's own value; divided for up to six frames.
// Weights: none; every frame counts once.
// Rounding: sum * (1 / n), truncated. 1 / n rounds up in single precision for every n that comes
// here, so n equal samples give that sample back.
void UpscaleWithoutWeights(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.step = StepOf(job)}, .quotient = Quotient::kReciprocal};
  MergeWeightedMean<PlainWeights, uint16_t>(job, area, rule, SampleFloat);
}

WeightPlacement::Follow RowOfWeights(bool from_reference) {
  return from_reference ? WeightPlacement::kReference : WeightPlacement::kReferenceColumn;
}

}  // namespace

void vdWarpMergeWeighted(const WarpMergeJob& job, const Area& area) {
  const int frames = job.frame_count();
  // A single frame is only upscaled here; at its own size it is accumulated like a long burst.
  if (frames > kMaxShortBurst || (frames == 1 && !job.upscale))
    return vdAccumulateWarpedFrames(job, area);
  if (job.upscale) return UpscaleThroughTable(job, area);
  MergeNearestPixels(job, area, true);
}

// Sampling: each frame's nearest pixel, one output pixel at a time.
// Steps: from half a pixel on, always times the reciprocal; the y coordinate adds the translation
// before the column's term, the x coordinate after it.
// Weights: kFullWeight less the byte where the reference lies. With CellGrid::kWhole the reference
// moves like the others; otherwise it is read in place with the full weight, and the other frames
// with their own images, as in MergeNearestPixels. Counting it once more through its own transform
// and image would read an image that the job does not carry and put the index past the table.
// Rounding: the table's index n * sum / total, or without a table sum / total; truncated.
// Every frame counts, however long the burst: taking the reference alone beyond some length would
// throw away all other pictures of the burst.
void vdAccumulateWarpedFrames(const WarpMergeJob& job, const Area& area) {
  const Rule rule = {.stepping = {.offset = kToNearest, .shift = Stepping::kFirstInY},
                     .reference = IfWarped(job, ReferencePath::kWarped)};
  MergeWeightedMean<RejectionLevels, int32_t>(job, area, rule, SamplePixels);
}

void vdWarpMergeNearest(const WarpMergeJob& job, const Area& area, RangeReport& report) {
  // Every longer burst merges by phase, sixteen and nineteen frames too: copying the reference for
  // just those two lengths would throw away all other pictures of the burst.
  if (job.frame_count() > kMaxShortBurst) return MergeByPhase(job, area);
  // The planes of a pair always go in pairs of columns, a lone plane only while it keeps scale.
  if (!job.upscale) return MergeNearestPixels(job, area, job.paired || KeepsScale(job, area.cell));
  if (job.unweighted) return UpscaleWithoutWeights(job, area);
  UpscaleWithWeights(job, area, report);
}

// Sampling: upscaled, bilinear in 16.16 fixed point; otherwise the nearest pixels in pairs.
// Steps: from the transform's own value, or half a pixel on; always times the reciprocal.
// Weights: the byte itself, the reference's own image included; upscaled at the reference's
// nearest pixel. A lone plane squares its bytes, the planes of a pair do not. A lone plane that
// reads the reference in place takes the output's row of the weight images.
// Rounding: upscaled, sum / total; otherwise sum * (1 / total), to nearest for a lone plane.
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

// Sampling: blocks of 2 x 2 output pixels from the 2 x 2 frame pixels at the even column and row
// at or before each position.
// Steps: from half a pixel on; always times the reciprocal. The reference's y is held.
// Weights: kFullWeight less the byte in the reference's column; in its row too with
// CellGrid::kWhole, else in the output's.
// Rounding: as for the nearest pixels.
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
