// The SuperPhoto engine's RGB images, and conversions between RGB and 4:2:0 YUV.
//
// YUV frames have no padding and even sides; an odd last column or row is not converted. Source and
// destination must not overlap, and a null one writes nothing. Any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// An image with unset pixels, in VD_RGB_24, VD_RGB_32 or VD_RGB_48. Null for any other format, for
// a size that is not positive and when memory runs out.
VXCAM_EXPORT _VDRGBImage* vdCreateRGBImage(int width, int height, int format);
// Frees the image, if there is one, and clears the pointer.
VXCAM_EXPORT void vdReleaseRGBImage(_VDRGBImage** image);

// RGB to YUV; the destination comes first. A 2 x 2 block takes the chroma of its top left pixel. A
// `sourceStride` (in bytes) that is too short for the row means no padding.

// BT.601, limited range.
VXCAM_EXPORT void NV21FromRGBA(uint8_t* destination, const uint8_t* source, int width, int height,
                               int sourceStride);
VXCAM_EXPORT void NV12FromBGRA(uint8_t* destination, const uint8_t* source, int width, int height,
                               int sourceStride);
VXCAM_EXPORT void NV21FromBGR(uint8_t* destination, const uint8_t* source, int width, int height,
                              int sourceStride);
VXCAM_EXPORT void YV12FromRGB(uint8_t* destination, const uint8_t* source, int width, int height);
// Full range.
VXCAM_EXPORT void NV21FromRGB(uint8_t* destination, const uint8_t* source, int width, int height,
                              int sourceStride);
// Full range, truncated from double precision.
VXCAM_EXPORT void NV12FromRGBA(uint8_t* destination, const uint8_t* source, int width, int height,
                               int sourceStride);

// Full-range YUV to RGB rows that are `stride` bytes apart; the source comes first. A becomes 255
// and X is left as it is.
VXCAM_EXPORT void RGBFromNV21(const uint8_t* source, uint8_t* destination, int width, int height,
                              int stride);
VXCAM_EXPORT void BGRFromNV21(const uint8_t* source, uint8_t* destination, int width, int height,
                              int stride);
VXCAM_EXPORT void BGRFromNV12(const uint8_t* source, uint8_t* destination, int width, int height,
                              int stride);
VXCAM_EXPORT void BGRXFromNV12(const uint8_t* source, uint8_t* destination, int width, int height,
                               int stride);
VXCAM_EXPORT void RGBAFromNV21(const uint8_t* source, uint8_t* destination, int width, int height,
                               int stride);
// Truncated from double precision.
VXCAM_EXPORT void RGBXFromNV12(const uint8_t* source, uint8_t* destination, int width, int height,
                               int stride);

// Between three-byte pixels and limited-range YV12 of the RGB record's size, whatever else the
// records say.
VXCAM_EXPORT void vdConvertRGBImageToYUV(const _VDRGBImage* source, _VDYUVImage* destination);
VXCAM_EXPORT void vdConvertYUVImageToRGB(const _VDYUVImage* source, _VDRGBImage* destination);

// Previews. Each stores a new VD_RGB_24 image, or null, in *out for the caller to release.

// A limited-range frame reduced by a `factor` of 2 or 4, black outside columns x0 ... x1 - 1 of
// rows y0 ... y1 - 1 of the result.
VXCAM_EXPORT void vdYUV420PToRGBWindow(_VDRGBImage** out, const uint8_t* frame, int width,
                                       int height, int x0, int y0, int x1, int y1, int factor);
VXCAM_EXPORT void vdNV21ToRGBWindow(_VDRGBImage** out, const uint8_t* frame, int width, int height,
                                    int x0, int y0, int x1, int y1, int factor);
// The window is 240 x 240 around the frame's pixel (x, y). The factor is 4 if both sides exceed
// 1000 (and that is allowed), else 2.
VXCAM_EXPORT void vdYUV420PToRGBWindowAt(_VDRGBImage** out, const uint8_t* frame, int width,
                                         int height, int x, int y);
VXCAM_EXPORT void vdNV21ToRGBWindowAt(_VDRGBImage** out, const uint8_t* frame, int width,
                                      int height, int x, int y, int allowQuarter);
// All of the frame, reduced by 2.
VXCAM_EXPORT void vdNV21ToRGBHalf(_VDRGBImage** out, const uint8_t* frame, int width, int height);
// A full-range frame at its own size.
VXCAM_EXPORT void vdNV12ToRGB(_VDRGBImage** out, const uint8_t* frame, int width, int height);

VXCAM_END_C
