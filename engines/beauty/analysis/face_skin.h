// A small mask of the patches of skin that hold a face.
#pragma once

#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// 1 on skin and 0 elsewhere, at the picture's work size or within a pixel of it. The faces are in
// image coordinates. A picture without such skin gives a mask of zeros. kFbOk or kFbNoMemory.
FbStatus MaskFaceSkin(FbHeap* heap, const PreparedImage& picture, Faces faces, OwnedPlane* mask);

}  // namespace vxcam::beauty
