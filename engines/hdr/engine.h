// The engine behind HdrEngineOps.
#pragma once

#include "vxcam/hdr.h"

namespace vxcam::hdr {

// Checks size word, mode and format: what every use of a configuration relies on.
FbStatus CheckConfig(const HdrConfig& config);

FbStatus CreateEngine(FbHeap* heap, const HdrConfig& config, HdrEngine** out);

}  // namespace vxcam::hdr
