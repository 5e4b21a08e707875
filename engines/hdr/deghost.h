// Keeps things that moved between the exposures from showing twice.
//
// The light frame says where everything is. Wherever the dark frame disagrees with it, beyond what
// the exposure explains, the dark frame gets the light one's content in its own tones.
#pragma once

#include "engines/hdr/histogram.h"
#include "engines/hdr/stage_context.h"
#include "engines/hdr/strips.h"

namespace vxcam::hdr {

struct Exposure {
  FbImage image;
  LumaHistogram luma;
};

// Changes the pixels of `dark`.
[[nodiscard]] FbStatus AlgDeghost(HdrStageContext& context, const Exposure& dark,
                                  const Exposure& light, SmallMap merge_map);

}  // namespace vxcam::hdr
