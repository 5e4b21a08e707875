// A range filter on eight taps in a cross or, under a guide, on a whole window.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// `source` and `destination` have one size and do not overlap. A guide is twice as large; an empty
// view means none. The window's radius, rounded down to an even number, is the reach of the taps
// and one less than the number of rows that are only copied at the top and at the bottom. Levels
// below 2 copy everything. The rows are shared by a crew of `threads` that lives for this call.
void vdCrossTapRangeFilter(ConstPlane source, Plane destination, ConstPlane guide, int window,
                           int level, int threads);

}  // namespace vxcam::superphoto
