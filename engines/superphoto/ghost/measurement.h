// How much the scene moves across a burst, and where each frame shows it.
#pragma once

#include <optional>
#include <span>

#include "engines/superphoto/ghost/ghost_mask.h"

namespace vxcam::superphoto {

// The frames are aligned to the reference and have its size. `rect` is cut to it.

// The typical difference between a frame and the reference, weighted by brightness, over a coarse
// grid inside `rect`. 0 without frames, or when the rectangle is too small for a grid.
float vdFrameDifferenceMedian(ConstPlane reference, std::span<const Plane> frames, _VDRect rect);

// Turns each frame into its ghost mask, and gives as many their scores as `scores` holds. Returns
// the burst's ghost level, 3 to 6: the higher it is, the larger a difference must be to be marked.
// In GhostMode::kBroad it is always 4, and the scores do not depend on the sensitivity.
//
// Returns nothing, and changes nothing, if `work` is smaller than GhostWorkBytes or a frame has
// another size. Takes 128 KB of stack for its tables.
[[nodiscard]] std::optional<float> vdMeasureGhosting(ConstPlane reference,
                                                     std::span<const Plane> frames, _VDRect rect,
                                                     std::span<uint8_t> work, float sensitivity,
                                                     GhostMode mode, std::span<float> scores,
                                                     int threads);

}  // namespace vxcam::superphoto
