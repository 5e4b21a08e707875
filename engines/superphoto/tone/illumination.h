// The output stage's tone mapping, which brightens the shadows of a frame in place.
#pragma once

#include "engines/superphoto/tone/maptable.h"

namespace vxcam::superphoto {

// A chroma sample covers 4 x 4 luma samples if the luma is four times as wide, else 2 x 2; only
// whole blocks are changed. `saturation` adds 0 ... 10 percent. `luma_gain` is what the merge
// curves have already applied, or 0: the more the darkest pixels are lifted, the less colour they
// keep.
void vdApplyIlluminationMapping(Plane luma, Plane u, Plane v, int level, int saturation,
                                int threads, float luma_gain, WhitePoint white_point);

}  // namespace vxcam::superphoto
