// The record of a colour image.

#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_rgb.h"

using namespace vxcam::superphoto;

_VDRGBImage* vdCreateRGBImage(int width, int height, int format) {
  // The packed 16-bit formats can't be created here, although the gray converters accept them.
  if (format != VD_RGB_24 && format != VD_RGB_32 && format != VD_RGB_48) return nullptr;
  if (width < 1 || height < 1) return nullptr;
  const int channels = format == VD_RGB_32 ? 4 : 3;
  const int sample_bytes = format == VD_RGB_48 ? 2 : 1;
  _VDRGBImage* image = NewRecord(_VDRGBImage{width, height, 0, format}, channels * sample_bytes);
  // The stride counts samples, not bytes: 100 pixels of VD_RGB_48 give 300, though the row takes
  // 600 bytes.
  if (image) image->stride = channels * width;
  return image;
}

void vdReleaseRGBImage(_VDRGBImage** image) { ReleaseRecord(image); }
