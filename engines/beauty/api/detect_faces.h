// Finds the faces of a still image on a small copy of it.
#pragma once

#include "engines/common/heap.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

// `rotation` is the roll that faces are expected to have. Gives the faces largest first, or
// kFbNothingDone.
[[nodiscard]] FbStatus DetectFaces(FbHeap* heap, const FbImage& image, int rotation,
                                   HeapArray<SfbFace>* faces);

}  // namespace vxcam::beauty
