// Sharpens and denoises merged planes, by the engine's tuning and in its work buffer.
//
// Those that return bool return false when memory runs out. `weights` is the reference's weight
// image, or empty.
#pragma once

#include "engines/superphoto/core/engine.h"
#include "engines/superphoto/denoise/range_denoise.h"

namespace vxcam::superphoto {

// `destination` has the source's size and may be the source, which is changed in any case. Detail
// below `threshold` is taken for noise, and is not sharpened.
[[nodiscard]] bool vdPostProcessLuma(Engine& engine, Plane source, Plane destination, bool smooth,
                                     float threshold, ConstPlane weights);

// Guided by the luma of `destination`, which may be `source`.
void vdDenoiseChromaPlanes(const Engine& engine, const Frame& source, const Frame& destination,
                           ChromaRadius radius, ConstPlane weights);

// The chroma denoiser's sigma at a strength above 0.
int ChromaSigma(float strength);

// Moves the rows of an unpadded plane `pad` bytes further apart, in place. The gaps are not
// written.
void vdAddPaddingToYChannel(Plane image, int pad);

}  // namespace vxcam::superphoto
