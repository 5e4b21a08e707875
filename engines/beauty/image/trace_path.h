// Following a valley or a ridge across a gray map.
//
// `path` gets a row for each of the map's columns and must hold that many. From `start` the path
// goes left to column 0 and right to `last_column`, each time to the best of the three nearest
// rows; beyond `last_column` it stays level. Positions outside are moved into the map.
#pragma once

#include <span>

#include "engines/common/plane.h"

namespace vxcam::beauty {

// The smallest value; of equals, the upper.
void FbTraceMinPath(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path);

// The largest value; of equals, the upper.
void FbTraceMaxPathFirst(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path);

// The largest value; of equals, the lower.
void FbTraceMaxPathLast(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path);

}  // namespace vxcam::beauty
