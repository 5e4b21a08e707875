// One job through the offline service, the way a camera stack runs it.
#pragma once

#include <span>

#include "examples/vxcam/command.h"
#include "vxcam/service_module.h"

namespace vxcam::example {

// What a command sets of a job beyond its type and frames. (The service's record of a job's
// settings is some 44 KB, more than a stack short of memory may be able to grow by.)
struct JobSettings {
  uint32_t upscale = 1;  // of a SuperPhoto job
};

// The job may change the frames' pixels. Ends the program when the job is refused or fails, and
// says why; where the service fails with no lack of memory or threads found once it has gone, it is
// run once more to learn whether memory ran short for a moment, or something else is wrong.
Stream RunJob(uint32_t type, std::span<Picture> frames, JobSettings settings = {});

}  // namespace vxcam::example
