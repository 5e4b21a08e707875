// The judgements behind the shifts and similarities of vxcam/superphoto_motion.h.
#pragma once

#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

// The matches that move by less than `tolerance` from `shift`.
int vdCountTranslationInliers(Matches matches, ImagePoint shift, float tolerance);

// Given each motion's matches, the first of those that best combine a large area, many matches and
// a horizontal shift near -30 pixels. -1 when there are none.
int vdSelectMotionModel(std::span<const Matches> motions);

}  // namespace vxcam::superphoto
