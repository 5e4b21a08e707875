// The size of the block that an engine needs.
#pragma once

#include "vxcam/hdr.h"

namespace vxcam::hdr {

// UINT32_MAX for a configuration that is invalid or beyond 32 bits.
uint32_t EngineMemorySize(const HdrConfig& config);

}  // namespace vxcam::hdr
