// One retouch of one picture: accepts the faces, analyses them and runs the features in order.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// `context.faces` is filled here. When `cache` is empty the faces are analysed for this call alone.
// Gives kFbOk once the stages have run, whatever their own statuses, which go into `result`;
// kFbNothingDone when every face is too small; kFbBadArgument when one lies outside the picture.
[[nodiscard]] FbStatus FbRunPipeline(RetouchContext context, const FaceCache& cache,
                                     FbResult& result);

}  // namespace vxcam::beauty
