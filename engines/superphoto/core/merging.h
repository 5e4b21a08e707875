// Merges the three planes of a framed burst.
#pragma once

#include "engines/superphoto/core/burst.h"
#include "engines/superphoto/tone/merge_curves.h"

namespace vxcam::superphoto {

// For a sum of `count` frames like this one. Their gamma and gain go into the engine's findings.
// Nothing when memory runs out.
std::optional<MergeCurves> BuildCurves(Engine& engine, const Frame& frame, int count);

// Of one plane of the burst as it is framed now. There must be a frame besides the reference.
float MeasureResidual(const Burst& burst, Plane Frame::*plane, const Frame& merged);

// Through the curves, or as a plain weighted mean if there are none. With `upscale` the frames are
// interpolated. It measures the chroma residuals, and leaves the burst in chroma pixels.
void MergePlanes(Burst& burst, const std::optional<MergeCurves>& curves, bool upscale,
                 const Frame& merged);

// output = table[sum of the frames], for frames that need no aligning. The output may be one of
// them.
void vdApplyMergeCurve(PlaneList list, MergeTable table, int threads);

}  // namespace vxcam::superphoto
