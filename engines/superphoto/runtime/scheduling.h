// Where threads run.
#pragma once

namespace vxcam::superphoto {

// Confines the calling thread to the processors whose bits are set. Failure is only logged.
void vdSetThreadAffinity(int mask);

// The processor that the calling thread is on, or -1.
int vdGetCurrentCpu();

// Starts a detached thread on a malloc'ed copy of `data`, which `routine` must free.
[[nodiscard]] bool vdStartThreadWithCopy(void* (*routine)(void*), const void* data, int size);

}  // namespace vxcam::superphoto
