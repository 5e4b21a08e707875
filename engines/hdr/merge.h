// Merges two aligned exposures.
#pragma once

#include "engines/hdr/stage_context.h"

namespace vxcam::hdr {

// Leaves the merged picture in `light`, and spoils `dark`. Both have one working format and one
// size, on the map grid. `faces` receives those found in the light frame.
[[nodiscard]] FbStatus ApplyHdr(HdrStageContext& context, const FbImage& dark, const FbImage& light,
                                FaceList* faces);

}  // namespace vxcam::hdr
