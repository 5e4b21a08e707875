// The SuperPhoto engine's image records. None of them has row padding unless it says so.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

typedef enum VDImageFormat {
  VD_YUV_NV21 = 8,
  VD_YUV_NV12 = 9,
  VD_YUV_422SP = 10,  // a row of Cb Cr pairs for each luma row: Cb first, as NV12
  VD_YUV_I420 = 11,
  VD_YUV_YUYV = 12,
  VD_YUV_UYVY = 13,
  VD_BAYER_RAW16 = 14,
} VDImageFormat;

typedef enum VDRGBFormat {
  VD_RGB_565 = 7,
  VD_RGB_24 = 8,
  VD_RGB_444 = 10,
  VD_RGB_32 = 11,
  VD_RGB_48 = 99,  // three 16-bit samples
} VDRGBFormat;

// Columns x0 to x1 of rows y0 to y1, inclusive.
typedef struct _VDRect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
} _VDRect;

typedef struct _VDGrayImage {
  int32_t width;
  int32_t height;
  uint8_t* data;
} _VDGrayImage;

// One camera frame: luma, then chroma, in one buffer.
typedef struct _VDYUVImage {
  int32_t format;  // a VDImageFormat
  int32_t width;
  int32_t height;
  int32_t extraBytesPerRow;  // in samples for VD_BAYER_RAW16
  int32_t extraRows;         // between luma and chroma
  uint8_t* data;
} _VDYUVImage;

typedef struct _VDBayerImage {
  int32_t width;
  int32_t height;
  int32_t type;  // 0: 8-bit samples; 1 and 3: 16-bit
  void* data;
} _VDBayerImage;

typedef struct _VDRGBImage {
  int32_t width;
  int32_t height;
  int32_t stride;  // channel samples per row
  int32_t format;  // a VDRGBFormat
  void* data;
} _VDRGBImage;

// Debug files: three native 32-bit words {width, height, 1}, then the samples. Any thread.
// Saving returns 1 or -1. Loading returns null on failure; the caller owns the result and frees
// first its data, then the record, with free().
VXCAM_EXPORT int vdSaveGrayImage(const char* path, const _VDGrayImage* image);
VXCAM_EXPORT _VDGrayImage* vdLoadGrayImage(const char* path);

VXCAM_END_C
