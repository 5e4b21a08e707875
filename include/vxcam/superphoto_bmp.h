// BMP files, for looking at the SuperPhoto engine's colour images.
//
// A file is a 54-byte header and then uncompressed rows without padding, so other programs read it
// only when a row is a multiple of four bytes. Failure gives 0 or null, and a file that cannot be
// used is named on the standard error stream. Any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// VD_RGB_24 images, to and from paths that end in "bmp" in either case. Writing returns 1. Release
// what was read with vdReleaseRGBImage.
VXCAM_EXPORT int vdWriteRGBImageBmp(const _VDRGBImage* image, const char* path);
VXCAM_EXPORT _VDRGBImage* vdReadRGBImageBmp(const char* path);

// Plain buffers; both return 1. A `convert` of 1 is for three-byte pixels only, and means that the
// buffer is top-down RGB rather than the file's bottom-up BGR. For reading, `pixels` must hold what
// CheckBmpImageInfo announces: where the file may change meanwhile, use vdReadRGBImageBmp.
VXCAM_EXPORT int WriteBmpImage(const char* path, const uint8_t* pixels, int width, int height,
                               int bytesPerPixel, int convert);
VXCAM_EXPORT int ReadBmpImage(const char* path, uint8_t* pixels, int* width, int* height,
                              int* bitsPerPixel, int convert);

// The number of pixel bytes that a file holds, or that a header announces.
VXCAM_EXPORT int CheckBmpImageInfo(const char* path, int* width, int* height, int* bitsPerPixel);
VXCAM_EXPORT int GetBmpImageHeader(const uint8_t* header, int* width, int* height,
                                   int* bitsPerPixel);

// Sets the fields of a header that follow from the image's shape, and no others. Returns 1.
VXCAM_EXPORT int SetBmpImageHeader(uint8_t* header, int width, int height, int bitsPerPixel);

VXCAM_END_C
