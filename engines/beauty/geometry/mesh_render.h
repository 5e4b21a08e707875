// Applies a warp grid to a part of an image, in place.
#pragma once

#include "engines/beauty/geometry/warp_grid.h"

namespace vxcam::beauty {

inline constexpr int kRenderWindowBytes = 4 << 20;

// Luma is sampled bilinearly and chroma from the nearest sample, within the region's own columns;
// cells of the grid that are at rest are left as they are.
// The work goes strip by strip on four threads, from a copy of about `window_bytes`; neither
// shows in the result.
//
// The image is whole and has the size of the grid's image and target. The region lies inside it,
// is not empty, and has four even fields. Returns kFbBadArgument for formats other than NV12,
// planar 4:2:0 and 4:2:2, YUYV and UYVY, or kFbNoMemory; the image is then unchanged.
FbStatus RenderRegion(FbHeap* heap, const WarpGrid& grid, const FbImage& image, FbRect region,
                      int window_bytes = kRenderWindowBytes);

}  // namespace vxcam::beauty
