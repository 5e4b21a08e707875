// Memory that can be shared with hardware.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

typedef struct ion_buffer_t {
  uint32_t length;  // the size asked for, rounded up to whole pages
  uint32_t alignment;
  uint32_t heap_mask;
  uint32_t flags;
  int32_t handle;
  int32_t shared_handle;
  int shared_fd;
  int device_fd;
  uint32_t cached;
  uint32_t mapped;
  void* address;  // readable and writable, when mapped
} ion_buffer_t;
VXCAM_ASSERT_ABI32(sizeof(ion_buffer_t) == 44);

// Null on failure.
VXCAM_EXPORT ion_buffer_t* ion_alloc(uint32_t size, int cached, int map);

// Takes null too.
VXCAM_EXPORT void ion_free(ion_buffer_t* buffer);

VXCAM_END_C
