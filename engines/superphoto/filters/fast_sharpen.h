// An unsharp mask in a single sweep, whose blur is never stored.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// Writes every pixel of `destination`, and also OVERWRITES THE BORDER OF `source` with the result:
// two rows at the top and bottom, two columns at the left and 6 to 13 at the right.
//
// The planes have one size, which may be anything, and must not overlap. The amount counts in
// eighths. The mask may be empty or have any size: 0 sharpens fully, 16 and above not at all.
// Nothing is allocated. -n threads means n threads started for the call.
void vdFastSharpenRun(Plane source, Plane destination, ConstPlane mask, float amount, int threads);

}  // namespace vxcam::superphoto
