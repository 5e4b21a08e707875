// "still_denoise": merges a low-light burst into its first frame with the device's library.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum { kStillDenoiseProcessImage = 0 };  // S

typedef struct still_denoise_param_t {
  char sensor_name[kCameraSensorNameSize];
  char prefix[kCameraPrefixSize];  // of the dumps
  // `count` pointers; any layout that fits (camera_image.h). The library reads each row of pairs,
  // and writes frame 0's, as wide as a row of luma, of an odd width half a pair past the pairs: a
  // frame whose rows of pairs lie closer than that is merged from a copy, and so is frame 0 where
  // its rows of pairs are narrower than that, and frame 0's result is laid back into its planes.
  // Nothing of frame 0 outside its planes changes, and every byte that they declare gets the
  // merge: where a frame holds the pairs alone, and past the half pair that the library writes,
  // frame 0's rows of pairs end in the pair before again, and a row of pairs that it declares past
  // the picture's, as for an odd height's last row, is the last row again.
  camera_image_t** frames;
  // Frame 0 as it is laid out: each plane's first row, stride and picture as frame 0's, or nothing
  // is done and rc is left as it was. The result is merged into frame 0.
  camera_image_t* out;
  uint32_t config_set;  // 0 or 1
  uint32_t count;
  // 0 also when the library could not help and frame 0 is as it was. A count of 0 gives 0 too: the
  // library is asked to merge no frames, and out is left as the host gave it.
  int* rc;
} still_denoise_param_t;
VXCAM_ASSERT_ABI32(sizeof(still_denoise_param_t) == 180);
VXCAM_ASSERT_ABI32(offsetof(still_denoise_param_t, frames) == 160);

VXCAM_EXPORT camera_module_t* init_vx_still_denoise_module(void);

VXCAM_END_C
