// Stands in for the memory library of the device's HDR library: the C heap.
#include <cstdlib>
#include <cstring>

#include "modules/hdr/device_libraries.h"

VXCAM_DECLARE_FUNCTIONS(VXCAM_DEVICE_MEMORY_FUNCTIONS)

void* MMemAlloc(void*, size_t size) { return std::malloc(size); }
void* MMemRealloc(void*, void* block, size_t size) { return std::realloc(block, size); }
void MMemFree(void*, void* block) { std::free(block); }
void MMemSet(void* block, int value, size_t size) { std::memset(block, value, size); }
