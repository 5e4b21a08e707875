// Sharpening by a curve of each neighbour's difference, which lets noise lie and limits halos.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// How small the details are that it begins to raise.
enum class SharpenReach { kCoarse = 0, kMedium = 1, kFine = 2 };

// `strength` is 0 ... 10. The planes have one size and do not overlap; the border is copied.
void vdBilSharpen(ConstPlane source, Plane destination, float strength, SharpenReach reach,
                  int threads);

}  // namespace vxcam::superphoto
