// Keeps what moves in the scene out of the merge.
#pragma once

#include "engines/superphoto/core/burst.h"

namespace vxcam::superphoto {

// Turns the registered frames' small copies into ghost masks, and scores them. Returns the level,
// 1 to 8, by which the frames differ where nothing moves.
float vdGetGhostLevel(Burst& burst);

// The highest score, as a share of the picture, with which a frame is still worth merging.
float GhostScoreLimit(int sensitivity, bool noisy);
constexpr bool IsNoisy(float ghost_level) { return ghost_level > 4; }

void vdDropGhostedFrames(Burst& burst, float score_limit);

// Masks what the second camera sees elsewhere than the first. Does nothing for one camera.
void DistrustParallax(Burst& burst);

// The reference's image rises from 0 where few other frames merge, so that the output is denoised
// more there, and sharpened less. It shows the view of the reference's grid.
void vdBuildReferenceWeightImage(Burst& burst);

}  // namespace vxcam::superphoto
