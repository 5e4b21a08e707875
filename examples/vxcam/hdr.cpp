// vxcam hdr: merges the darkest and the brightest of several exposures.
#include "examples/vxcam/service_job.h"
#include "vxcam/hdr_module.h"

namespace vxcam::example {

// The hdr module is sent what the service's HDR job sends it, and the merge then goes through the
// service as a copy. A job that fails to merge still gives a stream, of its first frame, and says
// nothing of it to the host; the module's own result does.
Result Hdr(Request& request) {
  std::vector<camera_image_t> frames;
  for (Picture& picture : request.frames) frames.push_back(picture.frame());
  Picture merged(request.frames[0].width, request.frames[0].height);
  camera_image_t out = merged.frame();
  camera_module_t* hdr = init_vx_camera_module("hdr");
  if (!hdr) Fail("the hdr module cannot be made");

  int rc = -1;
  hdr_param_t param = {.burst = {.header = {},
                                 .frames = frames.data(),
                                 .count = uint32_t(frames.size()),
                                 .out = &out,
                                 .ev = {},
                                 .rc = &rc}};
  hdr->send_event(hdr, kHdrProcessImageAnalyzed, &param);
  hdr->deinit_module(hdr);

  if (rc == kHdrSucceeded) return {RunJob(kServiceJobCopy, std::span(&merged, 1))};
  return {RunJob(kServiceJobCopy, std::span(request.frames).first(1)),
          "the merge failed: it shows the first frame as it came"};
}

}  // namespace vxcam::example
