// Turns merged planes into the caller's picture.
//
// The merged planes are used up. `weights` is the reference's weight image. Both stages return
// false when memory runs out.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// The merged luma lies at the start of the output. At an intermediate size it need not.
[[nodiscard]] bool vdFinishYUVOutput(Engine& engine, const Frame& merged, ConstPlane weights,
                                     const _VDYUVImage& output);

// For the curve-merging driver. The output may be padded, and the merged planes may lie in it.
// `weights` is empty when no frame was merged into the reference.
[[nodiscard]] bool vdFinishYUVOutputWithCurves(Engine& engine, const Frame& merged,
                                               ConstPlane weights, const _VDYUVImage& output);

}  // namespace vxcam::superphoto
