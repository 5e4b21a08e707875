// From the added YUV frames to the picture.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// Both return false when memory runs out.

// The whole job, into the engine's output buffer. False too without frames or that buffer.
[[nodiscard]] bool Process(Engine& engine, const VDSuperPhotoRunParameters& parameters);

// Merges the engine's frames as they are, at most kMaxBurstFrames, with its tuning. `output` has
// the engine's output size, a chroma area and no padding.
[[nodiscard]] bool vdRunSuperPhotoYUV(Engine& engine, int reference, const _VDYUVImage& output);

}  // namespace vxcam::superphoto
