/*
 * Allocates and frees the record of a camera frame, with 1.5 bytes a pixel for its samples.
 */
#include "engines/superphoto/formats/yuv_image.h"

#include "engines/superphoto/runtime/records.h"

namespace vxcam::superphoto {

_VDYUVImage* vdCreateYUVImage(int width, int height) {
  return NewRecord(_VDYUVImage{.width = width, .height = height}, 1.5);
}

void vdReleaseYUVImage(_VDYUVImage** image) { ReleaseRecord(image); }

}  // namespace vxcam::superphoto
