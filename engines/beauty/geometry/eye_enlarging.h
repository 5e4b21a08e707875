// The eye-enlarging feature.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// Magnifies both eyes of every face that has eye squares and an accepted pair of irises. Returns
// kFbOk when a face was changed, kFbNothingDone when none was, or the first error, which ends the
// stage:
//   kFbBadArgument  a face's rectangles fail FbRectsCheck
//   kFbFailed       an eye is too near the border for the level; neither eye of that face changes
// and those of eye_warp.h.
FbStatus FbEnlargeEyes(const RetouchContext& context);

}  // namespace vxcam::beauty
