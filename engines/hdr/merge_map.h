// The merge map: how much of the dark frame each part of the picture takes, 0 to 255.
#pragma once

#include "engines/common/plane.h"
#include "engines/hdr/stage_context.h"

namespace vxcam::hdr {

// High where the light frame is close to clipping. Each face of the light frame is taken whole from
// the frame that exposes it better. At the context's map scale; empty when memory runs out.
OwnedPlane crtMergeMap(const HdrStageContext& context, const FbImage& light,
                       const FaceList& dark_faces, const FaceList& light_faces);

}  // namespace vxcam::hdr
