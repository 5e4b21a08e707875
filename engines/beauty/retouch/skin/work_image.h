// The small copy of the picture on which a stage measures the skin.
#pragma once

#include "engines/beauty/context/retouch_context.h"
#include "engines/beauty/image/image_copies.h"

namespace vxcam::beauty {

// Each stage makes its own, for it must show what the stages before have done.
inline FbStatus MakeWorkImage(const RetouchContext& context, OwnedImage* work) {
  const auto [width, height] = context.picture.work_size;
  return FbDownscaleToSize(context.heap, context.picture.image, width, height, work);
}

}  // namespace vxcam::beauty
