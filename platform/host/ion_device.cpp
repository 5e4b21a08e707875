// Ion on anonymous files: a handle is the descriptor of one.
#include "platform/ion_device.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

namespace vxcam {

Descriptor OpenIonDevice(int) { return Descriptor(memfd_create("ion", MFD_CLOEXEC)); }

bool IonAllocate(int, IonAllocation& allocation) {
  if (allocation.length == 0) {
    errno = EINVAL;
    return false;
  }
  Descriptor memory(memfd_create("ion buffer", MFD_CLOEXEC));
  if (!memory || ftruncate64(memory.get(), allocation.length) != 0) return false;
  allocation.handle = memory.release();
  return true;
}

Descriptor IonShare(int, int32_t handle) { return Descriptor(fcntl(handle, F_DUPFD_CLOEXEC, 0)); }

void IonFree(int, int32_t handle) { close(handle); }

}  // namespace vxcam
