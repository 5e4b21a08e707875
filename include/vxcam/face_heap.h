// A heap for the face and beautification engines that lives in the host's own memory.
#pragma once

#include "vxcam/fb_types.h"

VXCAM_BEGIN_C

// Carves a heap out of `size` bytes at `memory`, which stay the caller's and must outlive it.
// `*out` is cleared first. A null block or one below 131072 bytes gives kFbBadArgument. After its
// release the heap refuses every allocation. One thread at a time may call the heap's operations.
VXCAM_EXPORT FbStatus FfdCreateHeap(void* memory, uint32_t size, FbHeap** out);

VXCAM_END_C
