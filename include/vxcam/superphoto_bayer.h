// The SuperPhoto engine's raw frames: their records and files, levels and small gray images.
//
// 16-bit frames hold 10-bit values. Any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// A frame with unset samples. Null for an unknown type or a negative size, or when memory runs out.
VXCAM_EXPORT _VDBayerImage* vdCreateBayerImage(int width, int height, int type);
// Frees the frame, if there is one, and clears the pointer.
VXCAM_EXPORT void vdReleaseBayerImage(_VDBayerImage** image);

// A file is the samples as they lie in memory. Loading gives a frame to release, or null; saving
// gives 0, or 1 on failure.
VXCAM_EXPORT _VDBayerImage* vdLoadBayerImage(const char* path, int width, int height, int type);
VXCAM_EXPORT int vdSaveBayerImage(const char* path, const _VDBayerImage* image);

// The black and white level: the 0.1 % and 99.9 % points of a sparse choice of 2 x 2 sums, plus 2.
// An unknown type writes nothing.
VXCAM_EXPORT void vdGetBayerMinAndMax(const _VDBayerImage* image, int* min, int* max);

// Rows firstRow ... lastRow of `destination` become block sums, stretched from those levels to
// 0 ... 255. Returns 0, or 1 unless the type is known and the widths' quotient is 2 or 4.
VXCAM_EXPORT int vdBayerToSmallY(const _VDBayerImage* source, _VDGrayImage* destination,
                                 int firstRow, int lastRow, int min, int max);

// Quarter-size gray images of a burst, all stretched with the levels of frames[reference]; or null.
// The caller frees each image's data, each record and the array with free().
VXCAM_EXPORT _VDGrayImage** vdGetSmallYImagesFromBayer(_VDBayerImage* const* frames, int count,
                                                       int reference);
// The same from single green samples of VD_RGB_48 frames of the given size.
VXCAM_EXPORT _VDGrayImage** VDGetSmallYImagesFromRGB16bits(_VDRGBImage* const* frames, int count,
                                                           int reference, int width, int height);

VXCAM_END_C
