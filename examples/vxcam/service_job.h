// One job through the offline service, the way a camera stack runs it.
#pragma once

#include <span>

#include "examples/vxcam/command.h"
#include "vxcam/service_module.h"

namespace vxcam::example {

// The frame count and size in `settings` are filled in here. The job may change the frames' pixels.
// Ends the program when the job is refused or fails.
Stream RunJob(uint32_t type, std::span<Picture> frames, const service_job_init_t& settings = {});

}  // namespace vxcam::example
