// Buffers from the ion device, shared through a descriptor and mapped on request.
#include "vxcam/ion_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "framework/core/allocation.h"
#include "platform/ion_device.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "";
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kHeapMask = 1 << 25;
constexpr uint32_t kFlagCached = 1;

}  // namespace
}  // namespace vxcam

using namespace vxcam;

ion_buffer_t* ion_alloc(uint32_t size, int cached, int map) {
  auto buffer = TryNew<ion_buffer_t>();
  if (!buffer) {
    VX_LOGE("%s : malloc fail", __func__);
    return nullptr;
  }
  Descriptor device = OpenIonDevice(cached ? O_RDONLY : O_RDONLY | O_SYNC);
  if (!device) {
    VX_LOGE("%s : open ion fail", __func__);
    return nullptr;
  }
  // A size too large to round up becomes 0, which the device refuses.
  IonAllocation memory = {(size + kPageSize - 1) & ~(kPageSize - 1), kPageSize, kHeapMask,
                          cached ? kFlagCached : 0};
  if (!IonAllocate(device.get(), memory)) {
    VX_LOGE("%s : Ion alloc failed %s\n", __func__, std::strerror(errno));
    return nullptr;
  }
  Descriptor shared = IonShare(device.get(), memory.handle);
  void* address = nullptr;
  if (shared && map) {
    address = mmap(nullptr, memory.length, PROT_READ | PROT_WRITE, MAP_SHARED, shared.get(), 0);
  }
  if (!shared || address == MAP_FAILED) {
    VX_LOGE("%s : Ion map failed %s\n", __func__, std::strerror(errno));
    IonFree(device.get(), memory.handle);
    return nullptr;
  }
  *buffer = {.length = memory.length,
             .alignment = memory.alignment,
             .heap_mask = memory.heap_mask,
             .flags = memory.flags,
             .handle = memory.handle,
             .shared_handle = memory.handle,
             .shared_fd = shared.release(),
             .device_fd = device.release(),
             .cached = uint32_t(cached),
             .mapped = uint32_t(map),
             .address = address};
  return buffer.release();
}

void ion_free(ion_buffer_t* buffer) {
  if (!buffer) return;
  if (buffer->mapped && munmap(buffer->address, buffer->length) != 0) {
    VX_LOGE("%s : munmap failed %s\n", __func__, std::strerror(errno));
  }
  close(buffer->shared_fd);
  IonFree(buffer->device_fd, buffer->handle);
  close(buffer->device_fd);
  delete buffer;
}
