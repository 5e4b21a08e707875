// Numbered jobs shared among a few short-lived threads.
#pragma once

#include "engines/common/function_ref.h"
#include "vxcam/fb_types.h"

namespace vxcam::beauty {

inline constexpr int kWorkerCount = 4;

// Runs job(0) ... job(count - 1), each once, and returns when all have finished. Up to kWorkerCount
// threads, the caller's among them, take the jobs in order. A thread that does not start leaves its
// share to the others, so jobs must not wait for each other. They write disjoint data, and
// allocate only through a LockedHeap.
//
// A failing job does not stop the rest. The result is the status of the first job, by number, that
// gave an error; without one, that of the first that gave anything but kFbOk.
FbStatus FbRunJobs(int count, FunctionRef<FbStatus(int job)> job);

}  // namespace vxcam::beauty
