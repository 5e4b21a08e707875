// vxcam hdr: merges the darkest and the brightest of several exposures.
#include "examples/vxcam/service_job.h"

namespace vxcam::example {

Stream Hdr(Request& request) { return RunJob(kServiceJobHdr, request.frames); }

}  // namespace vxcam::example
