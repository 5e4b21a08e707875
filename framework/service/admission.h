// Whether the device can afford one more job.
#pragma once

#include "vxcam/service_proc.h"

namespace vxcam {

// Weighs the battery and the backlog of `proc`, which may be null, and logs the figures.
bool AdmitJob(uint32_t type, service_proc_t* proc);

// The bytes that the frames of unfinished jobs may hold, by the device's memory.
uint32_t BufferedBytesLimit();

}  // namespace vxcam
