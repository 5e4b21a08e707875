// vxcam copy: the shortest road through the service.
#include "examples/vxcam/service_job.h"

namespace vxcam::example {

Result Copy(Request& request) { return {RunJob(kServiceJobCopy, request.frames)}; }

}  // namespace vxcam::example
