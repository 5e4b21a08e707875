// How much two gray levels differ, for the purpose of finding ghosts.
#pragma once

#include <array>
#include <cstdint>

namespace vxcam::superphoto {

// By gray level: near 1 in the middle tones, higher in the deepest shadows and near white. The
// first weighs differences between frames, the second sets the steepness of the table.
extern const std::array<float, 256> vdGhostSampleWeights;
extern const std::array<float, 256> vdGhostDiffWeights;

inline constexpr uint8_t kNoDifference = 128;

// Indexed by the two levels, in either order.
using GhostDiffTable = std::array<std::array<uint8_t, 256>, 256>;

// kNoDifference plus the difference times the darker level's weight times sensitivity / level.
void vdBuildGhostDiffTable(float level, float sensitivity, GhostDiffTable& table);

}  // namespace vxcam::superphoto
