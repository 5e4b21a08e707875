// Giving up what a job owns.
#pragma once

#include "vxcam/service_proc.h"

namespace vxcam {

constexpr char kServiceProcLogTag[] = "VXCAM_SERVICE_PROC";

void FreeExif(const service_exif_t& exif);

// Frees the job with its frames and EXIF blocks, and releases the host's buffers.
struct DiscardJob {
  void operator()(service_job_t* job) const;
};

}  // namespace vxcam
