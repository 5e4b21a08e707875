// From the added Bayer frames to one mosaic.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// As VDSuperPhoto_ApplyBayerStacking, with the engine's tuning. The frames are only read. False for
// misuse, or when memory runs out.
[[nodiscard]] bool StackMosaics(Engine& engine, int count, int reference, Mosaic output);

}  // namespace vxcam::superphoto
