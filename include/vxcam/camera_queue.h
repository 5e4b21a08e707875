// A thread-safe, unbounded FIFO of pointers. It never frees what they point to.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// The operations are the functions below.
typedef struct camera_queue_t camera_queue_t;
struct camera_queue_t {
  int (*enq)(camera_queue_t* queue, void* data);
  void* (*deq)(camera_queue_t* queue);
  void (*poll)(camera_queue_t* queue);
  void (*deinit)(camera_queue_t* queue);
  uint32_t (*get_size)(camera_queue_t* queue);
  void* (*peek)(camera_queue_t* queue);
  void* state;
};

VXCAM_EXPORT camera_queue_t* camera_queue_init(void);

// 0, or -1 when the element could not be added.
VXCAM_EXPORT int camera_queue_enq(camera_queue_t* queue, void* data);

// The oldest element, or null at once when there is none.
VXCAM_EXPORT void* camera_queue_deq(camera_queue_t* queue);
VXCAM_EXPORT void* camera_queue_peek(camera_queue_t* queue);

// Waits while the queue is empty. It takes nothing, so the `deq` that follows may find nothing.
VXCAM_EXPORT void camera_queue_poll(camera_queue_t* queue);

VXCAM_EXPORT uint32_t camera_queue_get_size(camera_queue_t* queue);

// No other call may be under way.
VXCAM_EXPORT void camera_queue_deinit(camera_queue_t* queue);

VXCAM_END_C
