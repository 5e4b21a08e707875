// The coarse layer of a part of the picture, which sharpening and lifting measure against.
#pragma once

#include "engines/common/image.h"

namespace vxcam::beauty {

// Box filters in a row that make a blur, or a mask's edge, bell-shaped.
inline constexpr int kSofteningPasses = 4;

// The luma of `rect`, softened by box filters of this side. kFbUnsupported unless
// IsMeasuredFormat; kFbBadArgument for a rectangle not inside; kFbNoMemory. `blurred` is written
// on success only.
FbStatus FbCopyRectBlurred(FbHeap* heap, const FbImage& image, FbRect rect, int side,
                           OwnedPlane* blurred);

}  // namespace vxcam::beauty
