// The way in: modules are made by name and driven by events.
#pragma once

#include <stdbool.h>

#include "vxcam/export.h"

VXCAM_BEGIN_C

// One instance of a module. Its events run one at a time, in order, on a thread of its own. Each
// thread that the library starts, on which the host's callbacks run too, has a stack of
// kCameraThreadStackBytes (1 MiB), whatever the caller's limit on its own; the library's deepest
// work takes under 200 KiB of it.
enum { kCameraThreadStackBytes = 1 << 20 };
typedef struct camera_module_t camera_module_t;
struct camera_module_t {
  // A synchronous event (S) works on `param` and has run when the call returns; its outcome is in
  // the record, as a rule in `*rc`, which the sender presets to -1 and success sets to 0.
  //
  // An asynchronous event (A) is copied at once, at the size of its own record: pass that record,
  // or the module's whole parameter type (service_param_t, for example), or null.
  //
  // A module's header lists apart the events that the library sends an instance, and says which of
  // them send_event refuses from a host: those are logged and dropped. Every other event of the
  // header is the host's to send.
  //
  // Returns 0 when the instance has taken the event, and -1 when it has not. A refused event has
  // no effect at all: whatever its record names (a frame, blocks that the module would free, a
  // callback) is still the sender's, and no callback comes for it. An asynchronous event is
  // refused when its copy cannot be allocated; a module's header says what else it refuses. Once
  // taken, an event's frame comes back through its callback as the header says, also when its work
  // cannot be done. An unknown event, or one of the module's own, is refused too. So, at once, is a
  // synchronous event that could never be served: one sent from a callback on the same instance's
  // thread, or one whose wait would close a loop of threads that wait for one another, however
  // many threads it passes through: to an instance whose thread waits, directly or through others,
  // for the thread that sends it (service_module.h says where). Of two callbacks that would close
  // such a loop between them by sending at the same moment, exactly one is refused.
  //
  // Every module answers alike: 0 for an event that it has taken, which then comes back once, as
  // its header says, and -1 for one that it has not, an event sent to an object that is no live
  // instance, or to an instance whose end has begun, included. Call from any thread, callbacks
  // included: a module's header says on which thread each of its callbacks runs.
  int (*send_event)(camera_module_t* module, uint32_t event, void* param);

  // Ends the instance: from the moment it begins, send_event refuses the instance as one being
  // ended. Given an object that is no live instance, such as one already ended, it logs and frees
  // nothing. An ended instance's address may be reused by a newer one, which a second call would
  // then end.
  //
  // One life for every instance: called on a host's own thread, it serves the events already sent
  // and returns once the instance is gone. Serving them, a module finishes each event that it has
  // begun, and of the frames that still wait for its work either processes them or gives them
  // back unprocessed, as its header says (face_beauty, vfb and motion_detection give them back);
  // each comes back once either way. Called on any thread of the library's (in any callback, on
  // any instance's thread), it never waits, and what the instance still holds comes back
  // unprocessed while it is dismantled on the library's teardown thread.
  //
  // In the second case no callback of the instance starts once the call has returned but those of
  // the frames and requests that it had taken and not yet given back: they come back at once,
  // unprocessed, on the threads that the module's header names. Every frame, job and byte that it
  // holds is given back however the process stands. camera_module_await_ended tells a host when
  // the instance's last callback has returned. A module's header says where such an end may not
  // be called.
  void (*deinit_module)(camera_module_t* module);
};

// A new instance of "hdr", "sfb", "vfb", "superphoto", "sensor", "eis", "service", "still_denoise",
// "jpeg", "motion_detection", "face_beauty", "watermark" or "temp". Null for any other name, or
// when it cannot be made.
VXCAM_EXPORT camera_module_t* init_vx_camera_module(const char* name);

// Returns 0 once every instance whose deinit_module was called before, on a thread of the
// library's, has been freed with its threads, and their last callbacks have returned: from then on
// the host may free what those callbacks used. On a thread of the library's, where the teardown may
// be waiting for the caller, it returns -1 at once.
//
// The process may exit at any time, on any thread, with its own status. Exiting on a host's thread,
// it first ends every instance that the host made and has not ended, as deinit_module on a thread
// of the library's does: what each still holds comes back unprocessed, through its callbacks on the
// library's threads. The host's own exit handlers may still call deinit_module on such an
// instance, which then does nothing, or send_event, which refuses it. It then waits until every
// instance that a host made is freed and its last callback has returned, so what those callbacks
// and frames use must outlast that wait: an object that the exit destroys first, such as a static
// object made after the first instance, must not. Exiting on a thread of the library's, in a
// callback, it waits for none: the instances' threads end with the process, and callbacks still
// waiting never come. From the exit on, no instance is made, and init_vx_camera_module returns
// null.
VXCAM_EXPORT int camera_module_await_ended(void);

// Whether handlers mark trace sections. The call above sets it from "persist.camera.trace".
VXCAM_EXPORT extern bool g_trace_enable;

// Sizes of the text fields in the modules' records. A text that fills its field needs no
// terminator.
enum { kCameraSensorNameSize = 32, kCameraPrefixSize = 128 };

// Chooses a module's tuning by camera sensor.
typedef struct camera_sensor_config_t {
  char sensor_name[kCameraSensorNameSize];
  uint32_t level_count;  // out: how many beauty levels the sensor has
} camera_sensor_config_t;

VXCAM_END_C
