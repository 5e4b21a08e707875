// Turning 8-bit planes, nearest neighbour.
#pragma once

#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// Turns a plane about its centre as FbRotatePoint turns points, into a new plane that just holds
// it; the corners are 0. kFbBadArgument for an empty plane, or kFbNoMemory; `turned` is then empty.
[[nodiscard]] FbStatus FbRotatePlane(FbHeap* heap, ConstPlane plane, int angle, OwnedPlane& turned);

// Source positions along one axis: first + n * step, rounded to nearest.
struct SampleWalk {
  int64_t first_q16;
  int32_t step_q16;
};

// A quarter turn with scaling: row i of `destination` walks down source column `columns`(i), its
// pixel j coming from source row `rows`(j). Positions outside the source give its nearest sample.
void FbResampleTransposed(Channel source, SampleWalk columns, SampleWalk rows, Plane destination);

}  // namespace vxcam::beauty
