// Magnifies one eye in place.
#pragma once

#include "engines/beauty/context/face_cache.h"

namespace vxcam::beauty {

// The image is whole (FbImageIsWhole) and the eye is in its coordinates. Only the disc of the
// EyeLens changes, and nothing does on failure: kFbNoMemory, kFbFailed when the lens reaches out
// of the image, or as said below.

// Planar 4:4:4, 4:2:2 and 4:2:0; kFbUnsupported for other formats.
FbStatus FbEyeWarpThreePlane(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye, int level);

// NV12; kFbUnsupported for other formats, kFbBadArgument for an iris of no size.
FbStatus FbEyeWarpSemiPlanar(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye, int level);

// YUYV and UYVY; kFbBadArgument for other formats.
FbStatus FbEyeWarpPacked422(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye, int level);

}  // namespace vxcam::beauty
