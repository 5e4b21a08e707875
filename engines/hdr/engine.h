// The engine behind HdrEngineOps.
#pragma once

#include "vxcam/hdr.h"

namespace vxcam::hdr {

// All that create_engine refuses a configuration for, short of its size in memory. Only a
// configuration that passes has a figure from get_memory_size.
FbStatus CheckConfig(const HdrConfig& config);

FbStatus CreateEngine(FbHeap* heap, const HdrConfig& config, HdrEngine** out);

}  // namespace vxcam::hdr
