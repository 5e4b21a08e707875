// The parameters that the engine suggests for a face.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// Fills one record per face, from its age and gender and from what can be measured of it. Once
// `cache` holds an analysis, features that a face is not ready for stay off. Gives kFbNoMemory if
// any face met that, else the last face's status.
[[nodiscard]] FbStatus SuggestParams(FbHeap* heap, const Settings& settings, const FaceCache& cache,
                                     const FbImage& image, Faces faces, std::span<FbParams> params);

}  // namespace vxcam::beauty
