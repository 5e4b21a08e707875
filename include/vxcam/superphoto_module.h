// "superphoto": merges a burst into one cleaner, and optionally larger, frame.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum { kSuperPhotoProcessImage = 0 };  // S

// Frames and output may be laid out any way that fits (camera_image.h), but each frame's picture
// must be frame 0's size: a burst with another fails the merge before any frame is read. The
// engine reads every frame with frame 0's geometry, as one block from its luma's first row (base +
// offset): the chroma directly behind stride * scanlines bytes, at that stride. A frame so laid
// out, with frame 0's stride and scanlines, is merged in place, and its pixels are rearranged
// there. Any other (each plane at its own base, chroma at a stride of its own or in a block of its
// own, another stride or scanlines than frame 0's) is merged from a copy in frame 0's layout and
// left as it was. Only the picture, width x height, is merged: a padded burst gives the unpadded
// one's picture, and the output's padding is left as it was. The merge takes even sizes: an output
// of the frames' size whose width or height is odd gets the last column or row as a copy of the one
// before it, and a row of pairs that it declares for the odd row, the last row of pairs again.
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
