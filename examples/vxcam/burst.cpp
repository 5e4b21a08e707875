// vxcam burst: merges handheld shots of one scene into a cleaner, and optionally larger, picture.
#include "examples/vxcam/service_job.h"

namespace vxcam::example {

Result Burst(Request& request) {
  service_job_init_t settings = {};
  settings.area.superphoto.upscale = request.Number("--upscale", 1, 1, 4);
  return {RunJob(kServiceJobSuperPhoto, request.frames, settings)};
}

}  // namespace vxcam::example
