// The host's share of a denoise job.
#pragma once

#include "vxcam/service_module.h"

namespace vxcam {

enum class PostProcessOutcome {
  kWritten,
  kNotOffered,  // the job has no callback
  kRefused,
  kTimedOut,  // the host may still be writing the output
};

// Calls the host and waits, for five seconds at most, until it has written `out`.
PostProcessOutcome RunHostPostProcess(const service_denoise_area_t& host, camera_image_t* in,
                                      camera_image_t* out);

}  // namespace vxcam
