// Images, rectangles, heaps and status codes shared by the HDR, face and beautification engines.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// Negative codes are errors; positive ones say that a call did less than was asked.
typedef int32_t FbStatus;
enum {
  kFbOk = 0,
  kFbFailed = -1,
  kFbAborted = -2,  // by the progress callback of the HDR engine or a face kit
  kFbNoMemory = -3,
  kFbBadArgument = -4,
  kFbUnsupported = -6,  // pixel format or operation
  kFbUnsupportedToneFormat = -7,
  kFbUnsupportedMaskFormat = -8,
  kFbBadStructSize = -9,
  kFbNotRun = 96,
  kFbNothingDone = 97,
  kFbCancelled = 98,  // by the beautifier's progress callback
  kFbPartlyDone = 99,
};

// A pixel format. Bits 28-31: family (1 4:4:4, 2 4:2:2, 3 4:2:0, 4 gray, 5 RGB); bit 24: 16-bit
// samples; bits 20-21: planes beyond the first; low bits: component order.
typedef uint32_t GT_FMT;
enum {
  kFbFormatYuv444Interleaved = 0x10000001,
  kFbFormatYuv444 = 0x10200001,
  kFbFormatYuyv = 0x20000001,              // Y0 Cb Y1 Cr
  kFbFormatUyvy = 0x20000002,              // Cb Y0 Cr Y1
  kFbFormatYvyu = 0x20000003,              // Y0 Cr Y1 Cb; can be read, not allocated
  kFbFormatYuv422SemiPlanar = 0x20100001,  // luma, then Cb Cr pairs, as NV12
  kFbFormatYuv422 = 0x20200001,
  kFbFormatNv12 = 0x30100001,  // luma, then Cb Cr pairs
  kFbFormatNv21 = 0x30100002,  // luma, then Cr Cb pairs: the camera's frames
  kFbFormatYuv420 = 0x30200001,
  kFbFormatGray = 0x40000001,
  kFbFormatRgb = 0x50000001,
  kFbFormatXrgb = 0x50000003,
  kFbFormatRgbx = 0x50000004,
  kFbFormatBgr = 0x50000009,
  kFbFormatXbgr = 0x5000000b,
  kFbFormatBgrx = 0x5000000c,
};

typedef struct FbImagePlane {
  int32_t stride;  // bytes from one row to the next
  uint8_t* data;
} FbImagePlane;

// Describes pixels; it never owns them. A format uses the first 1 + (format >> 20 & 3) planes, each
// at its own address and stride. NV12 and NV21 use two: plane 0 holds `height` rows of `width` luma
// bytes, plane 1 height / 2 rows of width / 2 chroma pairs; semi-planar 4:2:2 likewise, with a row
// of Cb Cr pairs for every luma row. The planar YUV formats hold Y, Cb and Cr in planes 0, 1 and 2;
// the interleaved ones and RGB everything in plane 0. Chroma sizes round down: where 4:2:0 or 4:2:2
// halves an odd width or height, the last column or row has no chroma of its own, though a row of
// pairs still needs `width` bytes. The beauty engines retouch no such image (kFbBadArgument); HDR
// takes it.
typedef struct FbImage {
  GT_FMT format;
  int32_t width;
  int32_t height;
  FbImagePlane planes[4];
} FbImage;
VXCAM_ASSERT_ABI32(sizeof(FbImage) == 44);

typedef struct FbPoint {
  int32_t x;
  int32_t y;
} FbPoint;

// Columns x to x + width - 1 of rows y to y + height - 1.
typedef struct FbRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} FbRect;

// The allocator that an engine takes all of its memory from. A host's own heap is any record that
// begins with an FbHeap. Blocks must be aligned for pointers and 64-bit integers.
typedef struct FbHeap FbHeap;
typedef struct FbHeapOps {
  void (*release)(FbHeap* heap);
  void* (*alloc)(FbHeap* heap, uint32_t size);  // null when it cannot
  void (*free)(FbHeap* heap, void* block);
} FbHeapOps;
struct FbHeap {
  const FbHeapOps* ops;
};

VXCAM_END_C
