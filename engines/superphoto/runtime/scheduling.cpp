/*
 * Wraps the system calls that pin a thread, tell its processor and start it detached.
 */
#include "engines/superphoto/runtime/scheduling.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

#include "engines/common/heap.h"
#include "engines/superphoto/runtime/log.h"
#include "platform/thread.h"

namespace vxcam::superphoto {

void vdSetThreadAffinity(int mask) {
  VX_LOGI("mask %d", mask);
  cpu_set_t processors;
  CPU_ZERO(&processors);
  for (int cpu = 0; cpu < 32; ++cpu) {
    // The shift binds tighter than the `&`, so mask 5 selects processors 0 and 2.
    if (mask >> cpu & 1) CPU_SET(cpu, &processors);
  }
  if (sched_setaffinity(0, sizeof(processors), &processors) != 0) {
    VX_LOGE("Error in the syscall setaffinity: mask=%d=0x%x err=%d=0x%x", mask, mask, errno, errno);
  }
}

int vdGetCurrentCpu() { return sched_getcpu(); }

bool vdStartThreadWithCopy(void* (*routine)(void*), const void* data, int size) {
  void* copy = HeapAlloc(SystemHeap(), size);
  if (!copy) return false;
  std::memcpy(copy, data, size);
  pthread_t thread;
  // Once the thread starts, the copy belongs to `routine`; if it does not start, the copy is freed
  // here.
  if (CreateThread(&thread, routine, copy) != 0) {
    HeapFree(SystemHeap(), copy);
    return false;
  }
  pthread_detach(thread);
  return true;
}

}  // namespace vxcam::superphoto
