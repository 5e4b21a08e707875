// "service": a client of the offline still-capture service, which turns bursts into JPEG streams.
//
// The first client sends create; every client, the first too, sends connect. One sets the callback.
// A job is create_job, init_job, add_image for each frame, add_exif, then start_job or cancel_job.
// Before deinit_module, the creator sends destroy and any other client disconnect. A creator's
// deinit_module without destroy ends the process as destroy would.
//
// A stream carries no job id. Jobs run one at a time in the order started, and go to the encoder in
// that order, but a denoise job runs ahead of those waiting and goes to the encoder only once the
// host's post-process is done. No callback says that a job gave no stream, because it was dropped
// or failed (see the job types below); its lent frames come back through `release` as any job's
// do. The creator's deinit_module returns once every started job has run and its stream, if any,
// has come.
//
// Threads. The JPEG callback runs on a thread of the encoder's, and for a stream passed on with
// kServiceSendJpeg on the service's JPEG thread; `post_process` and `timeout` run on the service's
// post-process thread; `release` runs on its job or post-process thread, or on the client's own for
// a frame that it refuses or a job that it discards (cancel_job, a failed start_job,
// deinit_module); `done` runs on the client's own thread. From any of them a host may send any
// event to any client: to pass a stream on, ask for the next job, or connect. A synchronous one is
// served, except where it could never be: sent to the client on whose thread the callback runs, to
// one being ended, or where its wait would close a loop of threads that wait for one another. Such
// a loop may pass through any number of clients, as where the callbacks of two clients, each on its
// own client's thread, send to each other at the same moment, and through a creator whose destroy
// ends the process, which waits for the threads of the service and the encoder. Those are refused
// at once, logged, and their rc stays -1; of the sends that would close a loop together, only the
// one that closes it is refused.
// Any client's deinit_module, the creator's too, may be called from any callback, one on the
// client's own thread too: it returns at once (camera_module.h), the frames of its open job and
// those that still wait to be added come back unread, through `done` or `release`, and a start_job
// still waiting discards its job rather than start it. A creator ended so tears the process down
// on the library's teardown thread, as its deinit_module would on the host's: every started job
// is still delivered.
#pragma once

#include <pthread.h>

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/watermark_module.h"

VXCAM_BEGIN_C

enum {
  kServiceCreate = 0,   // S, result: makes the shared process; fails when there is one
  kServiceDestroy = 1,  // A, null: its creator ends it, after every started job is delivered
  // A, set_callback: one for all clients; the last one sent holds. It takes effect as it is sent,
  // on the process that the client is linked to then: every job started after it, by any client,
  // goes to it, and a stream that finds no callback is dropped with an error in the log
  kServiceSetCallback = 2,
  kServiceConnect = 3,     // S, result
  kServiceDisconnect = 4,  // A, null: started jobs still run
  // S, send_jpeg: passes a copy of a stream to the JPEG callback. Refused, with no copy made, by a
  // client with no live process (never linked, disconnected, or its process torn down), or where
  // the copy cannot be made or the process no longer takes it
  kServiceSendJpeg = 5,
  kServiceCreateJob = 6,  // S, create_job: see service_create_job_t for when it is refused
  kServiceInitJob = 7,    // A, init_job
  kServiceAddImage = 8,   // A, add_image
  kServiceAddExif = 9,    // A, add_exif
  // A, null: a job without EXIF, or whose frames attached are not exactly frame_count, fewer or
  // more, is discarded and gives no stream
  kServiceStartJob = 10,
  kServiceCancelJob = 11,  // A, null: discards the job that has not been started
};

// An asynchronous event that send_event refuses with -1 (camera_module.h), as where memory for its
// copy runs short, has no effect, and the host may send it again. A refused add_image attaches
// nothing and calls neither of its functions; the blocks of a refused add_exif are still the
// host's, to free; a job whose start_job or cancel_job is refused is still open; a process whose
// destroy is refused stays, until its creator's deinit_module ends it.

// The library sends these to a client's own thread; a host does not, and send_event refuses 100 and
// 102. service_client_get_proc (service_proc.h) asks for the process.
enum {
  kServiceGetProc = 100,       // S: the process that it is linked to
  kServiceProcGone = 101,      // A, null: the process is being torn down
  kServiceAddImageDone = 102,  // A, a copied frame: service_frame_copy_t (service_proc.h)
};

// Where the HDR step for the device's library writes no picture, the stream shows the reference
// frame's picture alone, whatever its layout, without its padding or spare scanlines, where that
// picture is frame 0's size, as the output's is; a reference of another size gives way to frame 0.
//
// Where no step writes a picture, the stream shows frame 0 (or the reference frame of a burst for
// the device's HDR library), and nothing tells the host so: one that must know sends the step's
// module its event itself, as vxcam's hdr command does. Only a failed SuperPhoto merge, a failed
// post-process, an encode that gives no bytes (as the encoder may for a picture too small for it),
// or memory that runs short once start_job has been taken (as the process takes the job, or the
// encoder lends its output buffer or takes its picture) gives no stream, and each says so in the
// log.
//
// A job of any type takes frames laid out any way that fits (camera_image.h). Its output, and the
// copy of a frame, is packed: one block from the first byte of its buffer, the chroma directly
// behind the luma's scanlines at the luma's stride, with the frame's picture, luma stride and
// scanlines (frame 0's for the output, times a SuperPhoto job's upscale), its rows of pairs no
// wider than the luma's: of an odd width, half of a last pair that the frame holds whole, whatever
// the luma's stride (camera_image.h).
enum {
  kServiceJobDenoise = 0,               // area.denoise; overtakes waiting jobs of other types
  kServiceJobHdr = 1,                   // area.hdr
  kServiceJobSuperPhoto = 2,            // area.superphoto
  kServiceJobSuperPhotoShortQueue = 3,  // the same, with a lower limit on waiting jobs
  kServiceJobNone = 4,
  kServiceJobCopy = 5,
  kServiceJobBlurless = 6,           // area.superphoto up to beauty_level; no module does this step
  kServiceJobBlurlessAlternate = 7,  // the same
  kServiceJobVdHdr = 8,              // area.vdhdr; no module does this step
};

// The threads that the service runs for a job, for a host that weighs what a job needs before it
// asks for one; each has a stack of kCameraThreadStackBytes (camera_module.h). A client runs its
// own, and from init_job to start_job or cancel_job kServiceCopyThreads more. The process runs
// kServiceProcThreads, its jpeg module's among them, from its creator's create to its destroy. A
// SuperPhoto step adds its module's thread and the threads that its engine works on beside it:
// kServiceSuperPhotoCores - 1 of them, or kServiceSuperPhotoFewCores - 1 for a burst of fewer than
// kServiceSuperPhotoFewFrames frames. A step's engine may start more for a part of its work, and
// the device's encoder starts threads of its own.
enum {
  kServiceCopyThreads = 3,
  kServiceProcThreads = 6,
  kServiceSuperPhotoCores = 4,
  kServiceSuperPhotoFewCores = 2,
  kServiceSuperPhotoFewFrames = 4,
};

enum { kServiceMaxFrames = 10 };

// The most bytes that unfinished jobs hold (service_create_job_t), and that one job's frames may
// (service_job_init_t): the smaller on a device of kServiceSmallDeviceMiB of memory or less.
enum {
  kServiceMaxHeldBytes = 1250000000,
  kServiceMaxHeldBytesOnSmallDevice = 850000000,
  kServiceSmallDeviceMiB = 4096,
};

// After the denoiser, the host itself makes the output from frame 0. Both callbacks run on the
// service's post-process thread.
typedef struct service_denoise_area_t {
  // Returns 0 when it has taken the work. Within five seconds the host then writes `out` and,
  // holding `mutex`, sets `*done` and signals `cond`. May be null.
  int (*post_process)(camera_image_t* in, camera_image_t* out, void* arg);
  void* post_process_arg;
  pthread_mutex_t* mutex;
  pthread_cond_t* cond;
  uint32_t config_set;  // of the denoiser: 0 or 1
  int* done;
  // Called with `mutex` held. Once it returns, `in` and both descriptors are gone, and the output's
  // buffer is back with the encoder: the host is not to write it any more. May be null.
  void (*timeout)(void* arg);
  void* timeout_arg;
} service_denoise_area_t;

typedef struct service_hdr_area_t {
  float ev[2];  // of frames 0 and 1
  // kHdrTypeDeviceLibrary (hdr_module.h): the device's library, which the job hands each frame of
  // frame 0's picture size that it cannot read in place, copied or lent, as a copy in one layout:
  // frame 0's packed, its chroma given at least half the luma's scanlines, each copy's rows of
  // pairs declared as its frame's, so that of one that holds the pairs alone of an odd width the
  // output's half pair is the pair before again. A frame of another picture size fails the merge.
  // A merge that fails shows the reference's picture (frame 0's, where the reference is of another
  // size), every byte that the output declares given from it as the device library's own fallback
  // gives it (hdr_module.h). Else our own engine
  uint32_t hdr_type;
  uint32_t beautify;
  uint32_t beauty_level;  // 0 to 80: the face_beauty module's level (fb_level_t); more is passed on
  fb_face_data_t faces;
  uint32_t beauty_extra;  // the face_beauty module's snapshot setting
} service_hdr_area_t;

// The sensor, frame count, scene_key and superPhotoMode (0 or 1) choose the tuning. Any key may be
// given: where no row matches, or for another mode, a fixed tuning is used. With use_video_beauty,
// beauty_level is the vfb module's level, 0 to 8, and a larger one is ignored.
typedef struct service_superphoto_area_t {
  uint32_t scene_key;
  uint32_t beautify;
  fb_face_data_t faces;
  uint32_t beauty_extra;
  uint32_t beauty_level;  // as for HDR
  uint32_t upscale;       // brought into 1 to 4
  uint32_t superPhotoMode;
  uint32_t use_video_beauty;  // 1: beautify with the vfb module
} service_superphoto_area_t;

typedef struct service_vdhdr_area_t {
  uint32_t beautify;
  uint32_t beauty_level;  // as for HDR
  fb_face_data_t faces;
  uint32_t beauty_extra;
} service_vdhdr_area_t;

typedef union service_job_area_t {
  service_superphoto_area_t superphoto;
  service_denoise_area_t denoise;
  service_hdr_area_t hdr;
  service_vdhdr_area_t vdhdr;
} service_job_area_t;
VXCAM_ASSERT_ABI32(sizeof(service_job_area_t) == 43640);

typedef struct service_watermark_t {
  char text[128];  // empty for none
  watermark_values_t values;
} service_watermark_t;
VXCAM_ASSERT_ABI32(sizeof(service_watermark_t) == 148);

typedef struct service_job_init_t {
  char sensor_name[kCameraSensorNameSize];
  char prefix[kCameraPrefixSize];  // of debug dumps
  // Up to kServiceMaxFrames. More voids the whole init_job: the job keeps no setting and gives no
  // stream.
  uint32_t frame_count;
  // At least the luma's stride * the scanlines of both planes of a copied frame, as its packed copy
  // takes (the job types above); each copy is given this many bytes. Where frame_count times this
  // passes the limit on the bytes that jobs hold (service_create_job_t), the init_job is void, as
  // for too many frames; so is one that would have its job count more bytes than it did while the
  // other unfinished jobs hold more than that limit already.
  uint32_t bytes_per_frame;
  uint32_t thumbnail_width;  // 320 x 240 when either is 0
  uint32_t thumbnail_height;
  uint32_t rotation;  // 0, 90, 180 or 270; anything else is 0
  uint32_t quality;   // 1 to 100, and 0 is 98; a larger one reaches the encoder as it is
  service_watermark_t watermark;
  service_job_area_t area;
} service_job_init_t;

// A frame beyond the tenth is ignored, and neither function is called for it. One that does not fit
// its buffer (camera_image.h) is refused and takes no slot: nothing reads it, and the job lacks it
// at start_job.
typedef struct service_add_image_t {
  camera_image_t frame;
  // The frame is attached or refused, which this does not tell apart; if by copy, its pixels are
  // the host's again. Called on the client's thread with a descriptor that lasts for the call. May
  // be null.
  void (*done)(camera_image_t* frame, void* cookie);
  void* cookie;
  // Not null: the frame is attached by reference, and the job may change its pixels. They must
  // last until `release` is called, on whichever thread ends the job.
  void* user_buffer;
  void (*release)(void* user_buffer);
} service_add_image_t;

// The blocks come from malloc, and once add_exif is taken the service frees them, also when there
// is no open job to take them, when a later add_exif replaces them, and when the job is dropped. A
// job needs at least `exif`.
typedef jpeg_exif_t service_exif_t;

typedef struct service_result_t {
  int* rc;
} service_result_t;

typedef struct service_callback_t {
  jpeg_callback_t callback;  // on the threads that the top of this header names
  void* cookie;
} service_callback_t;

typedef struct service_send_jpeg_t {
  void* buffer;
  uint32_t size;
} service_send_jpeg_t;

// Refused for a type that is not a kServiceJob value, for a client that is not connected to the
// service (never connected, its connect failed, it disconnected, or it destroyed the process
// without being its creator), while the client has a job open, when the battery is at 2 % or less
// or cannot be read, when 15 jobs are unfinished already (10 for kServiceJobSuperPhotoShortQueue),
// when unfinished jobs hold more than kServiceMaxHeldBytes, 1,250,000,000 bytes
// (kServiceMaxHeldBytesOnSmallDevice, 850,000,000, on a device of 4 GiB or less). The jobs and the
// bytes are those of every client, and each decision weighs every job admitted before it, whatever
// the number of clients and their timing.
//
// A job is unfinished from the create_job that admits it until it is discarded, or its stream's
// callback has returned, or it has ended without a stream. Every unfinished job waits but the one
// that the job thread is at work on, whether it is still open, waits to run, for the host's
// post-process, or for the encoder and the callback, so no more than 15 ever wait, and a host slow
// to take its streams is refused new jobs rather than the service holding all that it is offered.
// Its bytes are those of its frames from its init_job until the job frees or releases them, and
// those of its output: from init_job on as much as a copied frame 0 would give (bytes_per_frame,
// times a SuperPhoto job's upscale in each direction), and from start_job on what its layout
// takes. Before its init_job it counts a quarter of the limit, and an init_job that says more is
// taken only where the other jobs hold no more than the limit (service_job_init_t). So the bytes
// held pass the limit by no more than the last job taken, and a client that pauses between
// create_job and init_job, disconnects or loses its process keeps another client's job out only as
// any open job does, by one place and at most a quarter of the limit, until it sends init_job,
// cancel_job or start_job, or is ended.
typedef struct service_create_job_t {
  uint32_t type;
  int* rc;
} service_create_job_t;

typedef union service_param_t {
  service_job_init_t init_job;
  service_result_t result;
  service_callback_t set_callback;
  service_send_jpeg_t send_jpeg;
  service_create_job_t create_job;
  service_add_image_t add_image;
  service_exif_t add_exif;
} service_param_t;
VXCAM_ASSERT_ABI32(sizeof(service_param_t) == 43972);

VXCAM_EXPORT camera_module_t* init_vx_service_module(void);

VXCAM_END_C
