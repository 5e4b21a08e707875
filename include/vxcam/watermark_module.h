// "watermark": draws a text into a frame with the device's library.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum { kWatermarkProcessImage = 0 };  // S

// Their meaning is between the host and the device's library.
typedef struct watermark_values_t {
  uint32_t words[5];
} watermark_values_t;

typedef struct watermark_param_t {
  camera_image_t* image;  // drawn on in place
  const char* text;       // terminated
  watermark_values_t values;
  int* rc;  // 0 after drawing
} watermark_param_t;
VXCAM_ASSERT_ABI32(sizeof(watermark_param_t) == 32);

VXCAM_EXPORT camera_module_t* init_vx_watermark_module(void);

VXCAM_END_C
