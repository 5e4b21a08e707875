// Giving up what a job owns.
#pragma once

#include "vxcam/service_proc.h"

namespace vxcam {

constexpr char kServiceProcLogTag[] = "VXCAM_SERVICE_PROC";

// What the service's threads and the encoder's do for a process, host callbacks included. Its
// teardown waits for it (EventThread::WaitFor), and for no other process's.
inline const void* ServiceWork(const service_proc_t* proc) { return proc; }

void FreeExif(const service_exif_t& exif);

// Frees the job with its frames and EXIF blocks, and releases the host's buffers.
struct DiscardJob {
  void operator()(service_job_t* job) const;
};

}  // namespace vxcam
