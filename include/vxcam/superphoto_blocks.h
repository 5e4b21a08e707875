// The SuperPhoto engine's block processor, and the version of the base library that it belongs to.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

typedef struct _VDBlockImageInfo {
  int32_t width;
  int32_t height;
  void* image;
} _VDBlockImageInfo;

// Columns x0 to x1 of rows y0 to y1, inclusive. Empty when there are more blocks than pixels.
typedef struct _VDBlock {
  int32_t index;  // row by row, from 0
  _VDBlockImageInfo* info;
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
} _VDBlock;

// The block is valid during the call. Calls run at the same time: write only inside the block.
typedef void (*VDBlockFunction)(_VDBlock* block, void* user);

// Cuts the image into equal blocks, the last column and row taking what is left over, and returns
// when `function` has seen each once. It runs on the caller and on threads started for the call, 32
// in all at most; fewer than two means the caller alone, in index order. Any thread.
VXCAM_EXPORT void VDProcessInBlocksNoThreadPool(int width, int height, int blocks_x, int blocks_y,
                                                void* image, VDBlockFunction function, void* user,
                                                int threads);

// A constant text. Any thread.
VXCAM_EXPORT const char* VDGetBaseLibraryVersion(void);

VXCAM_END_C
