// "eis": stabilises video frame by frame, with the gyroscope and one of two device libraries.
//
// "persist.camera.eis" chooses the gyro stabiliser (1, the default) or the video refiner. The
// refiner keeps three frames, and returns each result in the oldest one's buffer. Either may leave
// a video smaller than the frame closed up from the first row of its luma, its rows rounded up
// to 32.
//
// Each engine takes a frame only as its library can read it, and returns any other as dropped with
// none of it read or written. In both, the chroma's first row lies directly behind the luma's
// scanlines. The gyro stabiliser's library reads a frame from its record's `pixels` and is told no
// chroma stride, so the chroma must have the luma's stride. The refiner reads each plane at its own
// stride, the stream's width and height of it, and writes its closed-up result from the luma's
// first row: the planes from there must hold it.
//
// The gyro stabiliser is tuned for the devices that "ro.product.device" names "Kerrow", "Vinlow",
// "Brastel", "Q8831", "Q5512" and "Tamwick", and for a video of 1280 x 720, 1920 x 1080 or
// 3840 x 2160 once cropped. On any other device or video (off the phone the property reads
// "Veltrix") it drops every frame.
//
// Each frame is given the gyroscope's readings up to its own time, on the monotonic clock, that no
// frame before it took, in the order that they came. Those of later times wait for their frame,
// each on its own, so that one stamped ahead of the others holds none of them back: at most the
// newest 1000 wait, five seconds of them at 200 a second, so that where the frames' times lag far
// behind the sensor's clock, memory stays fixed and the readings that came before those are lost.
//
// Every frame has come back when deinit_module returns, but some of the module's own objects may
// outlive it for a moment, so a host that checks for leaks at once may see them. A deinit_module
// from the frame callback returns at once, and the frames that the engine still holds come back,
// dropped, once that callback has returned (camera_module.h).
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum {
  kEisPrepareProcess = 0,  // S, prepare: frames kept for an earlier stream come back as dropped
  kEisProcessImage = 1,    // S, frame: its pixels must last until the callback names its handle
};

// The module sends these to itself; send_event refuses them from a host.
enum {
  kEisCreate = 100,            // A, null
  kEisDestroy = 101,           // S, null: from deinit_module; the engine gives back its frames
  kEisProcessImageDone = 102,  // A, a frame that the engine has finished with
};

// Called once for each frame, on the module's thread, in every case: also where memory runs short,
// and for the refiner's results, which it makes on a thread of its own. At the latest it is called
// during deinit_module. With
// `dropped` 1 the buffer holds no result. It is the latest prepare's, also for the frames of an
// earlier stream. Frames sent before the first prepare come back dropped. While no prepare has
// given a callback, frames wait for one; if the module ends first, they are the host's again,
// uncalled, when deinit_module returns.
typedef void (*eis_frame_callback_t)(void* handle, uint64_t timestamp_ns, uint32_t dropped);

typedef struct eis_prepare_t {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint32_t scanlines;
  uint32_t mode_flag;  // 1 asks the refiner for its mode 3
  eis_frame_callback_t callback;
  uint32_t unread;
  uint32_t crop_percent;  // the video's share of the frame's width: 80, 84, 90 or 100
  uint32_t variant;       // 0, 1 or 3: selects the gyro stabiliser's tuning file
  uint32_t min_fps;       // in thousandths
  uint32_t max_fps;
} eis_prepare_t;
VXCAM_ASSERT_ABI32(sizeof(eis_prepare_t) == 44);

typedef struct eis_frame_t {
  camera_image_t image;   // laid out as the engine takes it (above)
  uint64_t timestamp_ns;  // on the monotonic clock
  uint16_t value_a;       // both are passed to the gyro stabiliser
  uint16_t value_b;
  void* handle;  // comes back in the callback; for the gyro stabiliser, an eis_host_buffer_t
} eis_frame_t;
VXCAM_ASSERT_ABI32(offsetof(eis_frame_t, timestamp_ns) == 72);
VXCAM_ASSERT_ABI32(offsetof(eis_frame_t, value_a) == 80);
VXCAM_ASSERT_ABI32(offsetof(eis_frame_t, handle) == 84);

typedef union eis_param_t {
  eis_prepare_t prepare;
  eis_frame_t frame;
} eis_param_t;
VXCAM_ASSERT_ABI32(sizeof(eis_param_t) == 88);

// What the gyro stabiliser uses of the host's own records. The `host_` words are between the host
// and the device's library, and the records may be longer.
typedef struct eis_host_frame_t {
  uint32_t host_head[5];
  uint32_t seconds;  // the frame's time; on a result, as the stabiliser gave it
  uint32_t nanoseconds;
  uint32_t frame_word;  // passed to the stabiliser
  uint32_t host_body[122];
  uint8_t* pixels;  // the first row of the frame's luma
} eis_host_frame_t;
static_assert(offsetof(eis_host_frame_t, pixels) == 130 * 4, "the host's frame record");

typedef struct eis_host_slot_t {
  uint32_t host_head[4];
  eis_host_frame_t* frame;  // in: the frame sent; out: the frame that holds the result
} eis_host_slot_t;

typedef struct eis_host_buffer_t {
  eis_host_slot_t* slot;
} eis_host_buffer_t;

VXCAM_EXPORT camera_module_t* init_vx_eis_module(void);

VXCAM_END_C
