// Finds out, once for each face id, what the retouch features need to know about a face.
//
// Faces are in image coordinates. The heap is used from two threads at once. What a cache entry
// already holds is not sought again; a stage that found nothing is tried again by the next call.
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

inline constexpr FeatureMask kAllFeatures = MaskOf(kFbFeatureCount) - 1;

// Runs the stages that the `wanted` features need and renews each face's mask of ready features.
// The ids are distinct and are the keys; entries are added as needed, which moves the others.
// kFbOk when anything was found, else kFbNothingDone, or the first error: kFbNoMemory, or
// kFbBadArgument for rectangles that cannot be worked on. The other stages and faces still run.
FbStatus FbAnalyzeFace(FbHeap* heap, const PreparedImage& picture, Faces faces, FeatureMask wanted,
                       FaceCache& cache);

// FbAnalyzeFace for every feature, on faces that pass FacesAreUsable. Also adds the inner lips to
// each plausible landmark array that has room for all six. `ranked_ids` is null or receives the
// ids: faces with eye squares first, then the larger first.
FbStatus AnalyzeFaces(FbHeap* heap, const PreparedImage& picture, Faces faces, FaceCache& cache,
                      uint32_t* ranked_ids);

}  // namespace vxcam::beauty
