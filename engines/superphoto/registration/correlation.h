// Pairs the corners of two images by the look of their surroundings.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

// Each point of the first image takes the most alike of the second, unless another likes that one
// as much. Patches reach `radius` pixels and must lie inside; a pair's offset along either axis is
// at most the root of `max_offset_squared`. Fills `matches` as far as it can and returns how far,
// which is 0 when memory runs out.
int vdFindCorrelationMatches(ConstPlane image1, ConstPlane image2, Points points1, Points points2,
                             std::span<_VDMatch> matches, int radius, int max_offset_squared);

}  // namespace vxcam::superphoto
