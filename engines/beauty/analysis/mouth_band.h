// The band between the lips, where the teeth are.
#pragma once

#include "engines/beauty/analysis/mouth_patch.h"
#include "engines/beauty/context/face_cache.h"

namespace vxcam::beauty {

// Finds the band in the two patches of a mouth (see LocateMouth) in which the face is `face_width`
// wide, starting from contours that may have been traced at another scale.
//
// `mask`, of the patches' size, becomes 1 on the band's bright and pale pixels and 0 elsewhere.
// `top` and `bottom` are empty or receive the band's first and last row in every column.
// kFbNothingDone for contours that are not valid or fewer than 9 pixels; kFbBadArgument without a
// mask; kFbNoMemory.
FbStatus FbCurveBandMap(FbHeap* heap, int face_width, ConstPlane luma, ConstPlane cr,
                        const FbMouthContourRecord& contours, Plane mask,
                        std::span<int32_t> top = {}, std::span<int32_t> bottom = {});

// FbCurveBandMap on patches taken from `image`, into a new mask.
FbStatus FindMouthBand(FbHeap* heap, const FbImage& image, const MouthPlace& place,
                       const FbMouthContourRecord& contours, OwnedPlane* mask,
                       std::span<int32_t> top = {}, std::span<int32_t> bottom = {});

}  // namespace vxcam::beauty
