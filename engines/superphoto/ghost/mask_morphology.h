// Dilation and erosion, in place, of the pixels of a mask that hold one value.
//
// The window is a square of radius (size - 1) / 2; sizes below 1 count as 1. The cost does not
// depend on it, and nothing is allocated. Fewer than two threads means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// Pixels within the window of one that holds `value` take it. The rest keep theirs.
void vdMaskGrow(Plane mask, int size, uint8_t value, int threads);

// Pixels within the window of one that does not hold `value` become 0 (1 if the value is 0).
// Nothing erodes from outside the plane. An even size also clears enclosed runs of size - 1.
void vdMaskShrink(Plane mask, int size, uint8_t value, int threads);

void vdMaskOpen(Plane mask, int size, uint8_t value, int threads);
void vdMaskClose(Plane mask, int size, uint8_t value, int threads);

}  // namespace vxcam::superphoto
