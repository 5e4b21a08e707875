// The dispatcher: one pass over the cells for each plane list, with the kernel of the mode.
#include "engines/superphoto/merge/warp_merge.h"

#include "engines/superphoto/merge/kernels.h"
#include "engines/superphoto/merge/range_report.h"
#include "engines/superphoto/runtime/log.h"

namespace vxcam::superphoto::inline merge {
namespace {

bool HasKernel(const WarpMergeJob& job, MergeMode mode, bool second_list) {
  const int frames = job.frame_count();
  if (mode == MergeMode::kFrameCount) return frames <= kMaxShortBurst;
  if (mode == MergeMode::kAlt)
    return frames >= 2 && frames <= kMaxShortBurst && !job.upscale && !second_list;
  return true;
}

void MergeCell(const WarpMergeJob& job, MergeMode mode, const Area& area, RangeReport& report) {
  switch (mode) {
    case MergeMode::kWeighted:
      return vdWarpMergeWeighted(job, area);
    case MergeMode::kNearest:
      return vdWarpMergeNearest(job, area, report);
    case MergeMode::kFrameCount:
      return vdWarpMergeFrameCount(job, area);
    case MergeMode::kAlt:
      return vdMergeCellBlocks(job, area);
  }
}

// The job is taken by value because Prepare may alter it, and the caller uses its own again for
// the second list.
void MergeList(WarpMergeJob job, MergeMode mode, bool second_list, int threads) {
  // With five frames, kFrameCount asks for five weight images and the other modes for four, the
  // reference having none. A failure here ends this list only.
  if (!job.Prepare(WeightedFrames(mode, job.frame_count()))) return;

  // A missing kernel is no reason to return, as the border strips are still merged below.
  const bool has_kernel = HasKernel(job, mode, second_list);
  if (!has_kernel) {
    VX_LOGW("Merge mode %d leaves the cells unwritten: %d frames, upscale %d, second list %d",
            int(mode), job.frame_count(), job.upscale, second_list);
  }
  const auto merge_strip =
      mode == MergeMode::kNearest ? MergeBorderStripByPhase : vdMergeBorderStrip;
  const CellLayout layout(job);
  // One report serves all threads of a list, so each list can log a finding of its own.
  RangeReport report;
  ForEachCell(threads, [&](int cell) {
    if (has_kernel) MergeCell(job, mode, layout.PlaneCell(cell), report);
    for (const Area& strip : layout.BorderStrips(cell)) merge_strip(job, strip);
  });
}

}  // namespace

void vdWarpMergeDispatch(PlaneList planes, PlaneList second_planes, WeightImages weights,
                         TransformGrids inverse_grids, TransformGrids forward_grids, _VDRect rect,
                         MergeTable table, MergeTable second_table, CellGrid cell_grid, int threads,
                         MergeMode mode, bool upscale) {
  // Past this check, the switch in MergeCell, which has no default, covers every mode that can
  // reach it.
  if (mode < MergeMode::kWeighted || mode > MergeMode::kAlt) return;
  if (mode == MergeMode::kNearest || mode == MergeMode::kFrameCount) table = {};
  // Has to follow the line above, so that kNearest and kFrameCount end up with two empty tables.
  // kAlt carries its first table over to the second list.
  if (mode != MergeMode::kWeighted) second_table = table;
  if (mode == MergeMode::kFrameCount && cell_grid == CellGrid::kClipped)
    cell_grid = CellGrid::kFixedReference;

  WarpMergeJob job = {.planes = planes,
                      .weights = weights,
                      .inverse_grids = inverse_grids,
                      .forward_grids = forward_grids,
                      .rect = rect,
                      .table = table,
                      .cell_grid = cell_grid,
                      .upscale = upscale,
                      .paired = bool(second_planes)};
  MergeList(job, mode, false, threads);
  if (!second_planes) return;
  job.planes = second_planes;
  // Only kWeighted can bring two different tables here. If its first is empty the second is
  // dropped too, so both lists merge without one.
  job.table = table.empty() ? table : second_table;
  MergeList(job, mode, true, threads);
}

}  // namespace vxcam::superphoto::inline merge
