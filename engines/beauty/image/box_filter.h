// Mean filters over a square window, in place, at a cost that does not depend on the window.
//
// `side` is the window's width, not its reach, and is made odd: 2 and 3 both mean 3 x 3. Below 2
// nothing is checked or changed. The window is clipped to the plane and may be larger than it.
// Means are truncated, and mostly taken through 20-bit reciprocals: a flat 255 can become 254.
// After a failure the pass has changed nothing.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// Changes only `rect`, to what filtering the whole plane gives there. An empty rectangle is kFbOk,
// one that leaves the plane kFbBadArgument. Else kFbOk or kFbNoMemory.
FbStatus FbBoxFilter(FbHeap* heap, Plane plane, FbRect rect, int side);
inline FbStatus FbBoxFilter(FbHeap* heap, Plane plane, int side) {
  return FbBoxFilter(heap, plane, plane.bounds(), side);
}

// Stops at the first pass that fails; the earlier ones stay applied.
FbStatus FbBoxFilterRepeat(FbHeap* heap, Plane plane, int side, int passes);

// Moves each pixel toward its window's mean by its weight, from 0 (not at all) to 255 (all the
// way). kFbBadArgument when `weights` does not cover the plane.
FbStatus FbBoxFilterWeighted(FbHeap* heap, Plane plane, int side, ConstPlane weights);

}  // namespace vxcam::beauty
