// A counting semaphore.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// The operations are the functions below.
typedef struct camera_semaphore_t camera_semaphore_t;
struct camera_semaphore_t {
  void (*wait)(camera_semaphore_t* semaphore);
  void (*signal)(camera_semaphore_t* semaphore);
  void (*deinit)(camera_semaphore_t* semaphore);
  void* state;
};

VXCAM_EXPORT camera_semaphore_t* camera_semaphore_init(int count);
VXCAM_EXPORT void camera_semaphore_wait(camera_semaphore_t* semaphore);
VXCAM_EXPORT void camera_semaphore_signal(camera_semaphore_t* semaphore);

// No thread may be waiting.
VXCAM_EXPORT void camera_semaphore_deinit(camera_semaphore_t* semaphore);

VXCAM_END_C
