// "face_beauty": beautifies faces that the host has found, with the device's library.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum {
  kFaceBeautyProcessPreview = 0,    // S, process
  kFaceBeautyProcessPreviewCb = 1,  // A, process_cb
  kFaceBeautyProcessSnapshot = 2,   // S, process
  kFaceBeautySetLevel = 3,          // A, level
  kFaceBeautySensorConfig = 4,      // S, sensor
};

// Two more. The first is the host's to send; the module never sends it itself. The second is the
// module's own, from deinit_module, and send_event refuses it from a host.
enum {
  kFaceBeautyProcessImageCbDone = 100,   // A, process_cb_done: calls the callback
  kFaceBeautyDeinitProcessThread = 101,  // S, null
};

enum { kFaceBeautyMaxFaces = 30 };

// The library is given only a frame's buffer, and finds each plane there as toFB_Info tells it. So
// each plane's rows must lie within the buffer: its first row (base + offset) at or after `buffer`,
// and stride * scanlines from there within total_size. A frame with a plane elsewhere (chroma in a
// block of its own, a buffer that is a handle) is refused, unread and left as it was.

// Its content is between the host and the device's library.
typedef struct fb_face_t {
  uint8_t bytes[872];
} fb_face_t;

typedef struct fb_face_data_t {
  uint32_t face_count;
  fb_face_t faces[kFaceBeautyMaxFaces];
  uint8_t unread[17448];
} fb_face_data_t;
static_assert(sizeof(fb_face_data_t) == 43612, "the host's face-detection block");

// The two synchronous doors answer 0 once the library has processed the frame, and -1 where it has
// not: a frame laid out as below it is not, no library, or an end from a callback before it ran.
typedef struct fb_process_t {
  char prefix[kCameraPrefixSize];  // of the dumps
  camera_image_t* frame;           // processed in place
  const fb_face_data_t* faces;     // or null
  uint32_t snapshot_setting;       // passed to the library with a snapshot
  uint32_t face_record_word;       // passed to the library after the faces
  int* rc;                         // 0 after a snapshot; may be null
} fb_process_t;
VXCAM_ASSERT_ABI32(offsetof(fb_process_t, rc) == 144);

// At most eight frames of process_cb are in flight, each from send_event until its callback is
// called: send_event refuses one more with -1, and the host keeps it. A frame that is taken comes
// back through its callback once: processed, at the level set before it was sent, or as it came
// where it cannot be, for want of the library or of memory, or because it still waited when
// deinit_module began. Nothing in the callback tells the two apart.
typedef struct fb_process_cb_t {
  char prefix[kCameraPrefixSize];
  camera_image_t frame;  // processed in place; its pixels must last until the callback
  fb_face_data_t faces;
  // On the module's worker thread, or, for a frame that comes back as it came, on either of its
  // threads. The next frame may be sent from there, or the instance ended.
  void (*callback)(void* cookie);
  void* cookie;
} fb_process_cb_t;
VXCAM_ASSERT_ABI32(offsetof(fb_process_cb_t, faces) == 196);

typedef struct fb_process_cb_done_t {
  void (*callback)(void* cookie);  // on the module's thread; may be null
  void* cookie;
} fb_process_cb_done_t;

// From the next frame sent, on either thread.
typedef struct fb_level_t {
  float level;  // ten times the library's level
} fb_level_t;

typedef union fb_param_t {
  fb_process_t process;
  fb_process_cb_t process_cb;
  fb_process_cb_done_t process_cb_done;
  fb_level_t level;
  camera_sensor_config_t sensor;
} fb_param_t;
VXCAM_ASSERT_ABI32(sizeof(fb_param_t) == 43816);

VXCAM_EXPORT camera_module_t* init_vx_face_beauty_module(void);

// The records that the device's library receives.
typedef struct FB_plane_info {
  uint32_t width;
  uint32_t width_again;
  uint32_t size;
  uint32_t stride;
  uint32_t offset;
} FB_plane_info;

typedef struct FB_Info {
  uint32_t stride;
  uint32_t height;
  uint32_t plane_count;
  float level;
  FB_plane_info planes[2];
} FB_Info;
static_assert(sizeof(FB_Info) == 56, "fourteen words");

typedef struct FB_face_detect_info {
  uint32_t face_count;
  fb_face_t faces[kFaceBeautyMaxFaces];
  void* buffer;  // the frame's
  uint32_t face_record_word;
} FB_face_detect_info;
VXCAM_ASSERT_ABI32(sizeof(FB_face_detect_info) == 26172);

// The level is left 0. Each plane's offset is where its first row lies from the frame's buffer,
// (base + offset) - buffer, not the plane's offset from its own base; it means something only for
// a frame whose planes lie within its buffer, as the module requires. Each plane's size is its
// stride * scanlines: the frame's own `size` fields are not read.
VXCAM_EXPORT void toFB_Info(FB_Info* out, const camera_image_t* frame);

// Sets the count, which is limited to kFaceBeautyMaxFaces, and that many faces.
VXCAM_EXPORT void toFace_detect_info(FB_face_detect_info* out, const fb_face_data_t* faces);

VXCAM_END_C
