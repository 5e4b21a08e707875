// Magnifies eyes in place.
#pragma once

#include <span>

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

// Both eyes of a face, in any of the formats above, else kFbUnsupported: side by side on the job's
// threads where their lenses do not meet, and as one after the other where they do. Nothing
// changes on failure.
FbStatus FbEyeWarpPair(FbHeap* heap, const FbImage& image, std::span<const FbEyeRecord, 2> eyes,
                       int level);

}  // namespace vxcam::beauty
