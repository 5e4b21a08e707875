#include "platform/ion_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>

namespace vxcam {
namespace {

constexpr unsigned ION_IOC_ALLOC = 0xc0144900;
constexpr unsigned ION_IOC_FREE = 0xc0044901;
constexpr unsigned ION_IOC_SHARE = 0xc0084904;

}  // namespace

Descriptor OpenIonDevice(int open_flags) { return Descriptor(open("/dev/ion", open_flags)); }

bool IonAllocate(int device, IonAllocation& allocation) {
  return ioctl(device, ION_IOC_ALLOC, &allocation) >= 0;
}

Descriptor IonShare(int device, int32_t handle) {
  struct {
    int32_t handle;
    int fd;
  } request = {handle, -1};
  return Descriptor(ioctl(device, ION_IOC_SHARE, &request) >= 0 ? request.fd : -1);
}

void IonFree(int device, int32_t handle) { ioctl(device, ION_IOC_FREE, &handle); }

}  // namespace vxcam
