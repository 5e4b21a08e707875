// "vfb": beautifies faces in video frames with the device's engine.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"
#include "vxcam/fb_types.h"

VXCAM_BEGIN_C

enum {
  kVfbProcessImage = 0,        // S, process
  kVfbSensorConfig = 1,        // S, sensor
  kVfbPrepareProcess = 2,      // A, prepare
  kVfbProcessImageCb = 3,      // A, process_cb
  kVfbSetFaceBeautyLevel = 4,  // A, level
};

// The module sends these to itself; send_event refuses them from a host.
enum {
  kVfbProcessImageCbDone = 100,   // A: the worker has done a frame of process_cb
  kVfbDeinitProcessThread = 101,  // S, null: from deinit_module
};

// In `flags` and `mode_flags`: look for faces, and use the levels meant for them.
enum { kVfbFlagFaceMode = 8 };

enum { kVfbFrameNv21 = 0, kVfbFrameNv12 = 1 };

// A frame, processed or sent with a callback, may be laid out any way that fits (camera_image.h).
// Before any prepare, a frame makes an engine of its own size without face mode, and gets rc 0. Its
// picture is then smoothed at the default that kVfbSensorConfig sets, the same for every sensor
// (not at all before a sensor is configured: it comes back as it was); the level counts from a
// prepare on. kVfbSensorConfig gives that default to the engine that there is, if any, as well as
// to the engines made after it.
typedef struct vfb_process_t {
  camera_image_t* frame;  // processed in place
  int* rc;                // 0, or untouched when no engine can be made
} vfb_process_t;

typedef struct vfb_prepare_t {
  uint32_t width;
  uint32_t height;
  uint32_t flags;
  uint32_t frame_type;
} vfb_prepare_t;

// At most eight frames of process_cb are in flight, each from send_event until its callback is
// called: send_event refuses one more with -1, and the host keeps it. A frame that is taken comes
// back through its callback once: processed, or as it came where it cannot be, for want of an
// engine or of memory, or because it still waited when deinit_module began. Nothing in the
// callback tells the two apart. The level and settings are those that the engine has when the
// worker takes the frame.
typedef struct vfb_process_cb_t {
  camera_image_t frame;  // processed in place; its pixels must last until the callback
  // On the module's thread, or on its worker where memory for the module's thread runs short. The
  // next frame may be sent from there, or the instance ended.
  void (*callback)(void* cookie);
  void* cookie;
} vfb_process_cb_t;

typedef struct vfb_level_t {
  uint32_t index;  // ignored unless below the sensor's level count
  uint32_t unused;
  uint32_t mode_flags;
} vfb_level_t;

typedef union vfb_param_t {
  vfb_process_t process;
  camera_sensor_config_t sensor;
  vfb_prepare_t prepare;
  vfb_process_cb_t process_cb;
  vfb_level_t level;
} vfb_param_t;
VXCAM_ASSERT_ABI32(sizeof(vfb_param_t) == 76);

VXCAM_EXPORT camera_module_t* init_vx_vfb_module(void);

// The pixel format of a frame type; 0 for an unknown one.
VXCAM_EXPORT GT_FMT to_GT_FMT(uint32_t frame_type);

VXCAM_END_C
