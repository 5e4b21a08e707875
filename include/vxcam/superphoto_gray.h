// Conversions between the SuperPhoto engine's gray images and other pixel layouts.
//
// Source and destination must not overlap, and a null one writes nothing. A channel mean is
// truncated and may be one low. Any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// These store a new width x height image, or null, in *out; the caller frees first its data, then
// the record, with free(). Mind the order of `height` and `width`.

// The first half of rows of 2 * width bytes.
VXCAM_EXPORT void vdGrayFromDoubleStride(_VDGrayImage** out, const uint8_t* source, int height,
                                         int width);
// Little-endian pixels, as 4 R + G + 2 B of their fields.
VXCAM_EXPORT void vdGrayFromRGB565(_VDGrayImage** out, const uint8_t* source, int height, int width,
                                   int strideBytes);
// The first byte of each three.
VXCAM_EXPORT void vdGrayFromFirstOf3(_VDGrayImage** out, const uint8_t* source, int height,
                                     int width, int strideBytes);
// The low byte of each word. The size is that of the result, after the turn.
VXCAM_EXPORT void vdGrayFromWords(_VDGrayImage** out, const uint32_t* source, int height,
                                  int width);
VXCAM_EXPORT void vdGrayFromWordsRotate90CCW(_VDGrayImage** out, const uint32_t* source, int width,
                                             int height);
VXCAM_EXPORT void vdGrayFromWordsRotate90CW(_VDGrayImage** out, const uint32_t* source, int width,
                                            int height);
VXCAM_EXPORT void vdGrayFromWordsRotate180(_VDGrayImage** out, const uint32_t* source, int height,
                                           int width);
// The top left pixel of each 2 x 2 block, from rows of width + 16 pixels, four of them to
// five bytes, that start 64 bytes into the buffer.
VXCAM_EXPORT void vdGrayFromRaw10Preview(_VDGrayImage** out, const uint8_t* raw, int height,
                                         int width);

// New VD_RGB_24 images, or null; release them with vdReleaseRGBImage. Float samples run 0 ... 1.
VXCAM_EXPORT _VDRGBImage* vdRGBFromGray(const _VDGrayImage* gray);
VXCAM_EXPORT _VDRGBImage* vdRGBFromFloatGray(const _VDGrayImage* gray);

// Between existing images. The gray record gives the size of both, and a format that is not listed
// writes nothing.

// The channel mean of three-byte pixels.
VXCAM_EXPORT void vdGrayFromRGB24Mean(const uint8_t* source, _VDGrayImage* gray);
// The same as floats. VD_RGB_24.
VXCAM_EXPORT void vdFloatGrayFromRGBImage(const _VDRGBImage* rgb, _VDGrayImage* gray);
// The channel mean, scaled to 8 bits. VD_RGB_565, VD_RGB_444, VD_RGB_24 and VD_RGB_32.
VXCAM_EXPORT void vdGrayFromRGBImage(const _VDRGBImage* rgb, _VDGrayImage* gray);
// The same without VD_RGB_24. Only VD_RGB_32 is mirrored, left to right.
VXCAM_EXPORT void vdGrayFromRGBImageMirrored(const _VDRGBImage* rgb, _VDGrayImage* gray);
// The highest channel alone: 0 ... 62 of VD_RGB_565, 0 ... 15 of VD_RGB_444, a byte of VD_RGB_32.
VXCAM_EXPORT void vdGrayFromRGBFirstField(const _VDRGBImage* rgb, _VDGrayImage* gray);
// VD_RGB_565, VD_RGB_444 and VD_RGB_32.
VXCAM_EXPORT void vdRGBImageFromGray(_VDRGBImage* rgb, const _VDGrayImage* gray);

// These fill the destination's data, without padding, and leave its size alone. A rectangle that
// does not lie inside the source copies nothing.
VXCAM_EXPORT void vdCopyGrayImage(const _VDGrayImage* source, _VDGrayImage* destination);
VXCAM_EXPORT void vdCropGrayImage(const _VDGrayImage* source, _VDGrayImage* destination,
                                  const _VDRect* rect);

VXCAM_END_C
