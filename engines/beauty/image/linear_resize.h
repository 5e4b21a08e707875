// Scaling with linear interpolation, of gray planes and of curves.
#pragma once

#include <span>

#include "engines/common/plane.h"

namespace vxcam::beauty {

// Scales all of `source` to the size of `destination`, top left corners coinciding. The last
// columns and rows, which have no second neighbour, take the source's last column and row. An
// empty plane leaves nothing to do.
void FbResizeGrayBilinear(ConstPlane source, Plane destination);

// Fills `destination` from `source`: the nearest values when it is shorter; straight lines between
// them when it is longer, level after the last. The first values agree. An empty source gives 0.
void FbResampleCurve(std::span<const int32_t> source, std::span<int32_t> destination);

}  // namespace vxcam::beauty
