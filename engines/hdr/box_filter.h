// The box filter that smooths the merge, ghost and overlay maps.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::hdr {

// Replaces each sample, `passes` times over, by the truncated mean of the square of radius
// ceil(size / 2) around it, clipped to the plane. The cost does not depend on `size`. On
// kFbNoMemory the plane is unchanged.
[[nodiscard]] FbStatus HdrBoxFilter(FbHeap* heap, OwnedPlane& plane, int size, int passes);

}  // namespace vxcam::hdr
