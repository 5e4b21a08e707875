// How bright and how rough a face's skin is. The face lies in the image.
//
// Both give kFbNothingDone when there is nothing to measure, kFbUnsupported for an image that is
// not YCbCr, and kFbNoMemory.
#pragma once

#include "engines/common/heap.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

struct SkinLuma {
  int64_t sum;
  int64_t count;  // positive
};

// Of the skin-coloured pixels within the jaw line. The face has landmarks.
[[nodiscard]] FbStatus MeasureSkinLuma(FbHeap* heap, const FbImage& image, const FbFace& face,
                                       SkinLuma* skin);

// 0 (smooth) to 255, from the fine contrast of the face's middle, without the eyes.
[[nodiscard]] FbStatus MeasureRoughness(FbHeap* heap, const FbImage& image, const FbFace& face,
                                        int* roughness);

}  // namespace vxcam::beauty
