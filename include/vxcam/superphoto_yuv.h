// The SuperPhoto engine's operations on whole YUV frames: layout, size and sample range.
//
// Frames in plain buffers have even sides and no padding. The caller owns every buffer, and source
// and destination must not overlap. A null buffer writes nothing. Any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// Each chroma row serves two YUYV rows; on the way back the odd row's chroma is kept.
VXCAM_EXPORT void YUYVFromNV21(const uint8_t* source, uint8_t* destination, int width, int height);
VXCAM_EXPORT void NV21FromYUYV(const uint8_t* source, uint8_t* destination, int width, int height);
// Keeps the order of the two chroma planes, so it also turns I420 into NV12.
VXCAM_EXPORT void NV21FromYV12(const uint8_t* source, uint8_t* destination, int width, int height);
// NV21 to I420.
VXCAM_EXPORT void vdToPlanarYUV420(const uint8_t* source, uint8_t* destination, int width,
                                   int height);

// A frame's chroma, laid out as VDSuperPhoto_AddFrame takes it, into two planes of half its size;
// of 4:2:2 chroma every second row. The padding is taken from the arguments, not from the record.
// Any format that is not semi-planar is read as I420.
VXCAM_EXPORT void vdSplitUVPlanes(const _VDYUVImage* frame, _VDGrayImage* u, _VDGrayImage* v,
                                  int extraBytesPerRow, int extraRows);

// Nearest-neighbour resizes of an NV21 or NV12 frame into a new buffer, which the caller frees with
// free(). They return 0, or 1 when a side is odd or not positive (*out is untouched) or memory runs
// out (*out is null, or a buffer that must still be freed).
VXCAM_EXPORT int vdResizeYUV420SP(const uint8_t* source, int sourceWidth, int sourceHeight,
                                  uint8_t** out, int width, int height);
// Smooths the luma first when the width shrinks more than three times.
VXCAM_EXPORT int vdResizeYUV420SPFiltered(const uint8_t* source, int sourceWidth, int sourceHeight,
                                          uint8_t** out, int width, int height, int threads);

// A truncating gain between 0 ... 235 and 0 ... 255 on one plane, in place. Black stays 0.
VXCAM_EXPORT void vdToFullRange(uint8_t* data, int width, int height, int stride);
VXCAM_EXPORT void vdToLimitedRange(uint8_t* data, int width, int height, int stride);
VXCAM_EXPORT void vdToFullRangeParallel(uint8_t* data, int width, int height, int stride,
                                        int threads);
VXCAM_EXPORT void vdToLimitedRangeParallel(uint8_t* data, int width, int height, int stride,
                                           int threads);

VXCAM_END_C
