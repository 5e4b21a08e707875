// The kernels behind the dispatcher. Each merges one area of a prepared job.
#pragma once

#include "engines/superphoto/merge/cells.h"

namespace vxcam::superphoto::inline merge {

class RangeReport;

// MergeMode::kWeighted. Bursts too long for its own paths are accumulated.
void vdWarpMergeWeighted(const WarpMergeJob& job, const Area& area);
void vdAccumulateWarpedFrames(const WarpMergeJob& job, const Area& area);

// MergeMode::kNearest. Bursts too long for its own paths are merged by phase.
void vdWarpMergeNearest(const WarpMergeJob& job, const Area& area, RangeReport& report);
void MergeByPhase(const WarpMergeJob& job, const Area& area);

// MergeMode::kFrameCount and MergeMode::kAlt.
void vdWarpMergeFrameCount(const WarpMergeJob& job, const Area& area);
void vdMergeCellBlocks(const WarpMergeJob& job, const Area& area);

// The border passes, which leave out the frames that do not reach a pixel: the one of the modes
// with tables, and the one of MergeMode::kNearest.
void vdMergeBorderStrip(const WarpMergeJob& job, const Area& strip);
void MergeBorderStripByPhase(const WarpMergeJob& job, const Area& strip);

}  // namespace vxcam::superphoto::inline merge
