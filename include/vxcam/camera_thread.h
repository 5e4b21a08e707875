// A thread that runs the handlers of a table of events, one at a time.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

typedef struct camera_event_t {
  uint32_t id;
  void (*handler)(void* param, void* ctx);
  uint32_t sync;  // 1: the sender waits and lends its record; 0: the handler gets a copy
} camera_event_t;

// The operations are the functions below.
typedef struct camera_thread_t camera_thread_t;
struct camera_thread_t {
  void (*send_event)(camera_thread_t* thread, uint32_t id, void* param, uint32_t size);
  void (*send_priority_event)(camera_thread_t* thread, uint32_t id, void* param, uint32_t size);
  int (*pending_event_cnt)(camera_thread_t* thread);
  int (*in_processing)(camera_thread_t* thread);
  void (*deinit)(camera_thread_t* thread);
  void* state;
};

// Copies the table and starts the thread, with a stack of 1 MiB; null on failure. Every handler
// receives `ctx`. A name that is null is not applied, nor is one longer than 15 characters, which
// the system refuses: that is logged, and the thread runs with its maker's name.
VXCAM_EXPORT camera_thread_t* camera_thread_init(const char* name, const camera_event_t* table,
                                                 uint32_t rows, void* ctx);

// From any thread, except a synchronous event from the thread's own handlers, or one whose wait
// would close a loop of threads that wait for one another's synchronous events, which is refused
// at once. Priority events overtake waiting normal ones. A refused event is only logged.
VXCAM_EXPORT void camera_thread_send_event(camera_thread_t* thread, uint32_t id, void* param,
                                           uint32_t size);
VXCAM_EXPORT void camera_thread_send_priority_event(camera_thread_t* thread, uint32_t id,
                                                    void* param, uint32_t size);
VXCAM_EXPORT void camera_thread_send_event_with_priority(camera_thread_t* thread, uint32_t id,
                                                         void* param, uint32_t size, int priority);

// The events that wait; the running one does not count.
VXCAM_EXPORT int camera_thread_pending_event_cnt(camera_thread_t* thread);

// 1 while an event waits or runs.
VXCAM_EXPORT int camera_thread_in_processing(camera_thread_t* thread);

// Runs the events already sent, then joins and frees the thread.
VXCAM_EXPORT void camera_thread_deinit(camera_thread_t* thread);

// Runs func(a1, a2) on a new, detached thread, named as camera_thread_init names one. 0 on success,
// 1 on failure.
VXCAM_EXPORT int camera_thread_onetime_event(const char* name, void (*func)(void*, void*), void* a1,
                                             void* a2);

VXCAM_END_C
