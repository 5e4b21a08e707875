// Passing a plane through a table of 256 levels.
#pragma once

#include <array>

#include "engines/common/plane.h"

namespace vxcam::superphoto {

using Lut = std::array<uint8_t, 256>;

// The planes have one size; they are the same or do not overlap.

// On the calling thread.
void vdApplyLutBlock(ConstPlane source, Plane destination, const Lut& lut);

// In `bands` bands of rows, on as many threads.
void vdApplyLutInBlocks(ConstPlane source, Plane destination, const Lut& lut, int bands);

inline void vdApplyLut(ConstPlane source, Plane destination, const Lut& lut) {
  vdApplyLutInBlocks(source, destination, lut, 4);
}

}  // namespace vxcam::superphoto
