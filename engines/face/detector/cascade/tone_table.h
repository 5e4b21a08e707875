// The curves that open up a dark scene before it is integrated.
#pragma once

#include <array>
#include <cstdint>

namespace vxcam::face {

using FdToneTable = std::array<uint8_t, 256>;

// Null for scene class 0; then logarithmic, gamma 0.4, gamma 0.5 and, from class 4 on, a curve that
// stretches both the shadows and the highlights.
const FdToneTable* FdSelectToneTable(uint32_t scene_class);

}  // namespace vxcam::face
