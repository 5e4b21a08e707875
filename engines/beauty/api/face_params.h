// Between the engine's parameter record and the beautifier's.
#pragma once

#include "vxcam/beauty.h"

namespace vxcam::beauty {

FbParams ToFbParams(const SfbFaceParams& record);
SfbFaceParams ToSfbFaceParams(const FbParams& params);

}  // namespace vxcam::beauty
