// Denoises, sharpens and brightens a stacked mosaic, as far as the engine's tuning asks.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// In place. `weights` is the reference's weight image. False when memory runs out. Each stage is
// saved to a file while DebugFilesWanted().
[[nodiscard]] bool FinishMosaic(const Engine& engine, Mosaic mosaic, Plane weights);

}  // namespace vxcam::superphoto
