/*
 * Ends a job record: frees its frames and EXIF blocks, and gives lent buffers back to the host.
 */
#include "framework/service/job.h"

#include <cstdlib>

namespace vxcam {

void FreeExif(const service_exif_t& exif) {
  std::free(exif.exif);
  std::free(exif.extra_exif);
  std::free(exif.debug_params);
  std::free(exif.metadata);
}

void DiscardJob::operator()(service_job_t* job) const {
  for (camera_image_t* frame : job->frames) {
    // AttachByReference leaves this null, as lent pixels are released below.
    if (frame) std::free(frame->buffer);
    std::free(frame);
  }
  for (const service_user_buffer_t& user : job->user_buffers) {
    if (user.buffer && user.release) user.release(user.buffer);
  }
  FreeExif(job->exif);
  delete job;
}

}  // namespace vxcam
