// What every public header needs to declare a C interface.
#pragma once

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#define VXCAM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define VXCAM_BEGIN_C extern "C" {
#define VXCAM_END_C }
#else
#define VXCAM_BEGIN_C
#define VXCAM_END_C
#endif

// Pins a size or an offset of the 32-bit device's ABI.
#define VXCAM_ASSERT_ABI32(condition) static_assert(sizeof(void*) != 4 || (condition), #condition)
