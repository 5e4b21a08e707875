// The three ways of stacking a mosaic, each a rule and a sampler for the common row loop.
#include "engines/superphoto/merge/bayer_merge.h"

#include "engines/superphoto/merge/bayer_samplers.h"
#include "engines/superphoto/merge/weighted_mean.h"
#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto::inline merge {
namespace {

using Kernel = void (*)(const BayerMergeJob&, const Area&);

void MergeInterpolated(const BayerMergeJob& job, const Area& area) {
  const Rule rule = {
      .block_width = 2, .block_height = 2, .weights = {.snap = WeightPlacement::kRounded}};
  // Entry (1, 1) of the reference's transform for this cell, the reference being the last frame,
  // says how far one output row moves in y. The lower row of each block is placed with this one
  // step in every frame.
  const float row_step = job.forward_grids[job.frame_count() - 1][area.cell](1, 1);
  MergeWeightedMean<RejectionLevels, int32_t>(
      job, area, rule, [&](DeepPlane frame, Track& track, Destination to, uint16_t* samples) {
        SampleMosaic(frame, track, to, row_step, samples);
      });
}

// The reference only says where the weights are read.
template <auto kSampler, int kBlockSize, int kChannels>
void MergeOtherFrames(const BayerMergeJob& job, const Area& area) {
  const Rule rule = {
      .block_width = kBlockSize,
      .block_height = kBlockSize,
      .weights = {WeightPlacement::kRounded, WeightPlacement::kLineStart, kChannels}};
  MergeArea<int32_t>(job, area, rule, [](const FrameRow<uint16_t>& from, RowSums<int32_t>& sums) {
    if (!from.is_reference) AddFrame<RejectionLevels>(from, kSampler, sums);
  });
}

// Runs one kernel over all cells. Nothing is written if the job cannot be prepared, no kernel is
// given or the burst is too long. One weight image fewer than there are frames is asked for, as
// the reference has none.
void vdWarpMergeBayer(BayerMergeJob job, Kernel kernel, int threads) {
  if (!job.Prepare(job.frame_count() - 1)) return;
  if (!kernel || job.frame_count() > kMaxShortBurst) {
    VX_LOGW("Bayer merge leaves the output unwritten: %d frames, upscale %d", job.frame_count(),
            job.upscale);
    return;
  }
  const CellLayout layout(job);
  // The cells can run in parallel without locks because the areas they own do not overlap.
  ForEachCell(threads, [&](int cell) { kernel(job, layout.MosaicCell(cell)); });
}

}  // namespace

void warpAllAndMapRawBayer(BayerList mosaics, WeightImages weights, TransformGrids forward_grids,
                           int threads, bool upscale) {
  vdWarpMergeBayer(
      {.planes = mosaics, .weights = weights, .forward_grids = forward_grids, .upscale = upscale},
      upscale ? MergeInterpolated : MergeOtherFrames<SampleMosaicQuads, 2, 1>, threads);
}

void warpAllAndMapRGB2Bayer(BayerList rgb_frames, WeightImages weights,
                            TransformGrids forward_grids, int threads, bool upscale) {
  // The list is tested before its first frame is looked at. Three samples make a pixel, so a width
  // of 2 would leave the sampler no column to clamp to. Without a kernel nothing is written.
  const bool has_kernel = upscale && rgb_frames && rgb_frames.frames[0].width >= kRgbChannels;
  vdWarpMergeBayer({.planes = rgb_frames,
                    .weights = weights,
                    .forward_grids = forward_grids,
                    .upscale = upscale},
                   has_kernel ? MergeOtherFrames<SampleRgbAsMosaic, 1, kRgbChannels> : nullptr,
                   threads);
}

}  // namespace vxcam::superphoto::inline merge
