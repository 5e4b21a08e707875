// Local tone mapping: each pixel is blended with a measure of how dark its surroundings are, which
// lifts the shadows and holds back the highlights.
#pragma once

#include "engines/hdr/stage_context.h"

namespace vxcam::hdr {

struct OverlayStyle {
  bool strong;
  uint32_t saturation;  // 0 ... 9
};

// Between images of one working format and size, which may be the same.
[[nodiscard]] FbStatus AlgOverlay(HdrStageContext& context, const FbImage& source,
                                  OverlayStyle style, const FbImage& destination);

}  // namespace vxcam::hdr
