// Completes a face's landmarks with the inner edges of the lips.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// Fills the kInnerLips slots of every face with plausible landmarks, unless one of them is taken
// already. They are found in the picture where the face's analysis has a mouth contour and teeth
// show, and are otherwise put on a curve through the mouth's corners. `to_image` scales the faces'
// rectangles. kFbNothingDone when no face has plausible landmarks; kFbNoMemory where memory ran
// short to look for them in the picture, which a guess would hide, and then the faces from that one
// on are left as they were.
[[nodiscard]] FbStatus FbFacePartGeometry(FbHeap* heap, const PreparedImage& picture,
                                          std::span<FbFaceWork> faces, ScaleQ10 to_image);

}  // namespace vxcam::beauty
