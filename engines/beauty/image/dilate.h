// Growing the pixels of one value of a mask by a square.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// A pixel of `destination` becomes `value` when `source` has that value within `radius` columns and
// rows of it, and `background` otherwise. The planes have one size and may be the same. Dilating
// the background erodes, with what lies outside counting as foreground. A negative radius counts
// as 0. kFbOk, or kFbNoMemory with `destination` unchanged.
FbStatus FbMaskDilate(FbHeap* heap, ConstPlane source, Plane destination, int radius, uint8_t value,
                      uint8_t background);

inline FbStatus FbMaskDilate3x3(FbHeap* heap, ConstPlane source, Plane destination, uint8_t value,
                                uint8_t background) {
  return FbMaskDilate(heap, source, destination, 1, value, background);
}

}  // namespace vxcam::beauty
