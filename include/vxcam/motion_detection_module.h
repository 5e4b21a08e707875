// "motion_detection": tells whether the scene moves between two preview frames, with the device's
// library.
//
// Its deinit_module does not wait for the teardown, on any thread: camera_module_await_ended does.
// From any thread and from a callback of the instance's own alike, the answers that still wait come
// at once, each with kMotionNoResult: from the start of the end on, the library is asked for none
// of them. Send kMotionStopCallback first, from a host's thread, and no callback comes after the
// end.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum {
  kMotionProcessImage = 0,        // S, process
  kMotionProcessImageCb = 1,      // A, process_cb
  kMotionSetParameter = 2,        // S, parameter: sets nothing
  kMotionGetParameter = 3,        // S, parameter
  kMotionStopCallback = 4,        // S, null: for the rest of the instance's life (see process_cb)
  kMotionPreprocessCurrent = 5,   // S, preprocess
  kMotionPreprocessPrevious = 6,  // S, preprocess
};

// The module sends these to itself; send_event refuses them from a host.
enum {
  kMotionProcessImageCbDone = 100,   // A: the worker's answer to process_cb
  kMotionDeinitProcessThread = 101,  // S, null: from deinit_module
};

// The result when there is no pair of frames to compare: there has been no frame, or the last one
// offered as the previous or as the current frame was refused, until another takes its place; or
// a frame came whose geometry differs from the frame's before it, until the other place too is
// given one of the new geometry. The other results are the library's.
enum { kMotionNoResult = 3 };

enum { kMotionResultBufferSize = 3200 };

// The one parameter there is. It reads {20, 20}.
enum { kMotionParameterPair = 1 };

typedef struct md_process_t {
  void* result_buffer;  // for the library to fill
  int* result;          // kMotionNoResult when there is no pair to compare
  int* rc;              // -1 when there is no pair to compare or `result` is null, else 0
} md_process_t;

// send_event returns 0 when the instance has taken the event, and -1 when it has not. Each
// process_cb that it takes is answered exactly once, whatever happens meanwhile (a stop, an end,
// memory that runs short); one that it refuses, never. At most eight are in flight, each from
// send_event until its callback is called: send_event refuses one more with -1, so that a slow
// callback cannot pile up stale answers behind it.
//
// kMotionStopCallback holds from the moment it is sent, and is always taken: the requests that
// wait come back at once, each with kMotionNoResult, without the library being asked for them, and
// send_event refuses every process_cb from then on. Sent from a host's thread, it returns once all
// of them have come back, so within the time of one library call and the callbacks of those that
// waited; from a callback of the instance's own, where that wait could never end, they come back
// once the callback has returned.
typedef struct md_process_cb_t {
  void* unread;
  // On the module's thread, in every case: also where memory runs short.
  void (*callback)(int result, void* cookie);
  void* cookie;
} md_process_cb_t;

typedef struct md_parameter_t {
  uint32_t type;
  uint32_t* pair;  // out
  int* rc;         // -1 for another type or a null pair, which leaves `pair` unwritten
} md_parameter_t;

typedef struct md_exposure_t {
  uint32_t unread;
  uint32_t values[3];  // passed to the library
} md_exposure_t;

// The library is given only a frame's buffer, and finds each plane from there: it is told where
// the plane's first row (base + offset) lies from `buffer`. So each plane's rows must lie within
// the buffer, its first row at or after `buffer` and stride * scanlines from there within
// total_size; a frame with a plane elsewhere (chroma in a block of its own, a buffer that is a
// handle) is refused as one that does not fit the library. It is set up for one geometry (each
// plane's width, height, stride, scanlines and place in the buffer) and reads every frame with
// it, so a frame that differs in any of these sets it up anew: two frames compare only when they
// are laid out alike.
typedef struct md_preprocess_t {
  camera_image_t* frame;
  const md_exposure_t* exposure;  // or null
  uint32_t unread;
} md_preprocess_t;

typedef union md_param_t {
  md_process_t process;
  md_process_cb_t process_cb;
  md_parameter_t parameter;
  md_preprocess_t preprocess;
} md_param_t;
VXCAM_ASSERT_ABI32(sizeof(md_param_t) == 12);

VXCAM_EXPORT camera_module_t* init_vx_motion_detection_module(void);

VXCAM_END_C
