// "superphoto": merges a burst into one cleaner, and optionally larger, frame.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum { kSuperPhotoProcessImage = 0 };  // S

// Each frame is one block from its luma's first row (base + offset): its chroma directly behind
// stride * scanlines bytes, at that stride, with frame 0's stride and scanlines and at least the
// rows of pairs of frame 0's picture. A frame laid out otherwise fails the merge where it would be
// added. The output is such a block too, or the merge fails. The frames' pixels are rearranged in
// place.
// Only the picture, width x height, is merged: a padded burst gives the packed one's picture, and
// the output's padding is left as it was. The merge takes even sizes: an output of the frames' size
// whose width or height is odd gets the last column or row as a copy of the one before it.
//
// A burst of one frame, or of identical clean ones, is denoised, tone mapped and sharpened like any
// other, and gives rc 0: the output is then no copy of the frame, but a photograph changed by
// several levels on average.
typedef struct superphoto_param_t {
  uint32_t scene_key;       // with sensor, count and mode, chooses the tuning
  uint32_t cores;           // 2, 3 or 4; anything else is 4
  camera_image_t** frames;  // `count` pointers
  camera_image_t* out;
  char sensor_name[kCameraSensorNameSize];
  char prefix[kCameraPrefixSize];  // of the dumps
  uint32_t count;
  uint32_t superPhotoMode;  // 0 or 1
  int* rc;                  // 0 on success, else untouched
} superphoto_param_t;
VXCAM_ASSERT_ABI32(sizeof(superphoto_param_t) == 188);
VXCAM_ASSERT_ABI32(offsetof(superphoto_param_t, count) == 176);

VXCAM_EXPORT camera_module_t* init_vx_superphoto_module(void);

VXCAM_END_C
