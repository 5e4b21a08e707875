// Finds the sharpest frames of a burst, from a sparse sample of their horizontal gradients.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// The mean square, or the mean size, of the gradient. NaN up to a width of 8.
float vdGetSharpness(ConstPlane image);
float vdGetSharpnessAbs(ConstPlane image);

// Those that follow need at least one frame, and return nothing when memory runs out.

std::optional<int> vdFindSharpestFrame(std::span<const ConstPlane> frames);

// In place of a count: the sharpest frame and the one that was taken next to it.
inline constexpr int kSharpestAndNeighbour = -2;

// Leaves the engine with at most `wanted` frames, sharpest first and none much softer than that
// one. Its capacity falls with them. Returns the index that the sharpest had.
std::optional<int> vdSelectSharpestFrames(Engine& engine, int wanted);

}  // namespace vxcam::superphoto
