// "jpeg": lends out the buffers of the device's JPEG encoder and encodes the frames put into them.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

// An instance runs kJpegModuleThreads threads: its own, and the worker on which it calls the
// encoder, which calls back on threads of its own.
enum { kJpegModuleThreads = 2 };

// deinit_module waits for the streams still owed. It does not take back buffers that are lent. From
// any callback it returns at once (camera_module.h): the requests that still wait are refused, as
// below, and the streams of those that the encoder holds come as they come.
//
// send_event answers kJpegGetBuffer with 0 only where a buffer is lent, and an encode with -1 only
// where the request names no buffer (nothing of it is then touched). An encode that it has taken
// is heard of once, through its callback: with the stream, or, where no stream comes, because the
// request is refused later or the encode fails, with a null stream of size 0, on a thread of the
// module's or the encoder's, and the buffer is back by then.
enum {
  kJpegEncodeImage = 0,        // A, encode
  kJpegGetBuffer = 1,          // S, get_buffer
  kJpegReleaseBuffer = 2,      // S, release_buffer
  kJpegEncodeImageOrNone = 3,  // A, encode: the same as kJpegEncodeImage, which it once was not
};

// The stream is valid only during the call.
typedef void (*jpeg_callback_t)(void* jpeg, uint32_t size, void* cookie);

// Blocks that only the encoder understands.
typedef struct jpeg_exif_t {
  uint8_t* exif;
  uint8_t* extra_exif;
  uint32_t mobicat;  // only the low byte counts
  uint8_t* debug_params;
  uint8_t* metadata;
} jpeg_exif_t;

typedef struct jpeg_encode_param_t {
  uint32_t quality;   // 1 to 100
  uint32_t rotation;  // 0, 90, 180 or 270 degrees clockwise
  uint32_t thumbnail_width;
  uint32_t thumbnail_height;
  jpeg_exif_t exif;  // must last until the callback, as must `image`
  // Once: on a thread of the encoder's, with a stream of one byte or more, or with none, as above,
  // where the request is refused or the encoder gives no bytes (as for a picture too small for it),
  // which is a failed encode, logged like a refusal.
  jpeg_callback_t callback;
  void* user_data;
  // One block: the chroma's first row directly behind the luma's scanlines, at the luma's stride.
  // The encoder is given the luma's first row, base + offset.
  camera_image_t* image;
  // The lent buffer that holds the frame. It goes back to the encoder, also when the request is
  // refused. A request is refused for a null buffer, by send_event, for one that is not lent
  // (never, or no longer: encoded or given back before), which is left alone, for a frame that is
  // not one block, for one that starts in the buffer and would be read past the bytes asked for,
  // and, where the module was ended from a callback, for every request that still waits.
  void* buffer;
} jpeg_encode_param_t;

typedef struct jpeg_get_buffer_t {
  // In bytes, not 0: no frame fits in 0, and nothing is lent for it. Whether a buffer of another
  // size is lent is the encoder's to say. Nothing is lent once the module has been ended from a
  // callback.
  uint32_t size;
  void** buffer;  // out; untouched when there is none
} jpeg_get_buffer_t;

typedef struct jpeg_release_buffer_t {
  void* buffer;  // lent, and not to be encoded
} jpeg_release_buffer_t;

typedef union jpeg_param_t {
  jpeg_encode_param_t encode;
  jpeg_get_buffer_t get_buffer;
  jpeg_release_buffer_t release_buffer;
} jpeg_param_t;
VXCAM_ASSERT_ABI32(sizeof(jpeg_param_t) == 52);

// Null when the device has no encoder.
VXCAM_EXPORT camera_module_t* init_vx_jpeg_module(void);

VXCAM_END_C
