// What lies behind the "service" module: the shared process, its job record and the job steps.
// A host that uses the module needs none of it.
#pragma once

#include "vxcam/service_module.h"

VXCAM_BEGIN_C

typedef struct service_user_buffer_t {
  void* buffer;
  void (*release)(void* buffer);
} service_user_buffer_t;

// It owns, as blocks from malloc, its descriptors, their `buffer`s (null for a frame attached by
// reference) and its EXIF blocks.
typedef struct service_job_t {
  uint32_t type;
  char sensor_name[kCameraSensorNameSize];
  char prefix[kCameraPrefixSize];
  uint32_t frame_count;
  uint32_t bytes_per_frame;
  camera_image_t* frames[kServiceMaxFrames];  // filled from the first
  service_exif_t exif;
  uint32_t thumbnail_width;
  uint32_t thumbnail_height;
  uint32_t rotation;
  uint32_t quality;
  service_watermark_t watermark;
  service_job_area_t area;
  service_user_buffer_t user_buffers[kServiceMaxFrames];
} service_job_t;
VXCAM_ASSERT_ABI32(sizeof(service_job_t) == 44116);

// The process. To it, a client is only an address.

typedef struct service_proc_t service_proc_t;

enum {
  kServiceProcSetCallback = 0,  // A, set_callback
  kServiceProcConnect = 1,      // A, connect
  kServiceProcDisconnect = 2,   // A, disconnect
  kServiceProcSendJpeg = 3,     // A, send_jpeg
  kServiceProcStartJob = 4,     // S, start_job
};

typedef struct service_proc_connect_t {
  void* client;
  void (*on_disconnect)(void* arg);  // when the process is torn down under the client
  void* arg;
} service_proc_connect_t;

typedef struct service_proc_disconnect_t {
  void* client;
} service_proc_disconnect_t;

typedef struct service_proc_send_jpeg_t {
  void* client;
  void* stream;  // from malloc; the process frees it
  uint32_t size;
} service_proc_send_jpeg_t;

typedef struct service_proc_start_job_t {
  void* client;
  const service_job_t* job;  // on success the process has a copy, and all that the job owned
  int* rc;
} service_proc_start_job_t;

typedef union service_proc_param_t {
  service_callback_t set_callback;
  service_proc_connect_t connect;
  service_proc_disconnect_t disconnect;
  service_proc_send_jpeg_t send_jpeg;
  service_proc_start_job_t start_job;
} service_proc_param_t;
VXCAM_ASSERT_ABI32(sizeof(service_proc_param_t) == 12);

VXCAM_EXPORT service_proc_t* service_proc_create(void* owner);

// Both finish the queued requests and jobs and wait for every stream before they return. The first
// does nothing unless `client` is the owner; the second clears the pointer.
VXCAM_EXPORT void service_proc_destroy(service_proc_t* proc, void* client);
VXCAM_EXPORT void service_proc_clean_up(service_proc_t** proc);

// `param` is a service_proc_param_t.
VXCAM_EXPORT void service_proc_send_event(service_proc_t* proc, uint32_t id, void* param);

// The jobs that wait, open ones among them, and the bytes that unfinished jobs hold, as admission
// weighs them (service_create_job_t). 0 for a null process.
VXCAM_EXPORT uint32_t service_proc_get_pending_job_cnt(service_proc_t* proc);
VXCAM_EXPORT uint32_t service_proc_get_total_buf_size(service_proc_t* proc);
// The most bytes that unfinished jobs may hold on this device, and one job's frames
// (service_job_init_t): kServiceMaxHeldBytes, or kServiceMaxHeldBytesOnSmallDevice on a device of
// kServiceSmallDeviceMiB or less.
VXCAM_EXPORT uint32_t service_proc_get_max_buf_size(void);

// The callback that the encoder's streams come back through. A null stream or one of size 0 is
// none: the request has ended, and nothing goes to the host.
VXCAM_EXPORT void on_jpeg_stream(void* jpeg, uint32_t size, void* user_data);

// The job steps. Each makes its module, uses it and ends it; those with a result return the
// module's, or -1 when it could not run.

VXCAM_EXPORT void do_still_denoise(service_job_t* job, service_proc_t* proc);
VXCAM_EXPORT int do_hdr(service_job_t* job, camera_image_t* out, service_proc_t* proc);
VXCAM_EXPORT int do_superphoto(service_job_t* job, camera_image_t* out, service_proc_t* proc);
VXCAM_EXPORT int do_blurless(service_job_t* job, camera_image_t* out, service_proc_t* proc);
VXCAM_EXPORT int do_vdhdr(service_job_t* job, camera_image_t* out, service_proc_t* proc);
VXCAM_EXPORT void do_face_beauty(service_job_t* job, camera_image_t* out, service_proc_t* proc,
                                 const fb_face_data_t* faces, uint32_t level, uint32_t extra);
VXCAM_EXPORT void do_vfb(service_job_t* job, camera_image_t* out, service_proc_t* proc);
VXCAM_EXPORT void do_watermark(service_job_t* job, camera_image_t* out, service_proc_t* proc);

// The client's side. `client` is the address under which a "service" instance knows itself.

// The process that any client is linked to, or null. The caller holds a reference to it and gives
// it back with service_proc_release: until then the process may be torn down, and then refuses
// requests, but it is not freed.
VXCAM_EXPORT service_proc_t* getServiceProc(void* client);
VXCAM_EXPORT void service_proc_release(service_proc_t* proc);

// The same for the process that the "service" instance `client` is linked to, once every event sent
// to it so far has run; null when it is linked to none or is no live instance.
VXCAM_EXPORT service_proc_t* service_client_get_proc(camera_module_t* client);

// Tells the client, if it still lives, that its process is going away.
VXCAM_EXPORT void service_proc_disconnect_callback(void* client);

typedef struct service_frame_copy_t {
  camera_image_t* source;  // from malloc; add_image_done frees it
  camera_image_t* destination;
  void (*done)(camera_image_t* frame, void* cookie);
  void* cookie;
} service_frame_copy_t;
VXCAM_ASSERT_ABI32(sizeof(service_frame_copy_t) == 16);

// Event handlers that take a service_frame_copy_t: on a copy thread, then on the client's thread.
VXCAM_EXPORT void image_copy(void* copy, void* client);
VXCAM_EXPORT void add_image_done(void* copy, void* client);

VXCAM_END_C
