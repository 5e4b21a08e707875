// The kernel's ion allocator, through its legacy requests. Failures set errno.
#pragma once

#include <cstdint>

#include "platform/descriptor.h"

namespace vxcam {

struct IonAllocation {
  uint32_t length;
  uint32_t alignment;
  uint32_t heap_mask;
  uint32_t flags;
  int32_t handle;  // the result
};

Descriptor OpenIonDevice(int open_flags);
[[nodiscard]] bool IonAllocate(int device, IonAllocation& allocation);
Descriptor IonShare(int device, int32_t handle);
void IonFree(int device, int32_t handle);

}  // namespace vxcam
