// The chroma curves of the ten saturation levels. Level 0 is the identity.
#pragma once

#include "engines/hdr/kernels.h"

namespace vxcam::hdr {

extern const std::array<Curve, 10> HdrLevelCurves;

}  // namespace vxcam::hdr
