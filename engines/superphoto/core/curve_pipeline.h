// A second driver for YUV frames, for dark scenes: every merge goes through curves that brighten
// the sum of the frames, before it is rounded to bytes. It neither zooms nor enlarges.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// Merges the engine's frames, at most kMaxBurstFrames, with its tuning. `output` has a chroma area
// and the size of the engine's region, and may be padded. When no frame fits the reference, the
// first frame stands alone and is overwritten. False for another size or when memory runs out.
[[nodiscard]] bool vdRunSuperPhotoWithCurves(Engine& engine, int reference,
                                             const _VDYUVImage& output);

// For a burst that has not moved: sums the frames, at most kMaxBurstFrames, through the curves of
// the first into the last. False when memory runs out.
[[nodiscard]] bool vdListAllFramesForCurves(Engine& engine, std::span<const Slot> frames);

}  // namespace vxcam::superphoto
