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
  // Drawn on in place, laid out any way that fits (camera_image.h): the library is given each
  // plane's base, offset and stride.
  camera_image_t* image;
  const char* text;  // terminated
  watermark_values_t values;
  int* rc;  // 0 after drawing
} watermark_param_t;
VXCAM_ASSERT_ABI32(sizeof(watermark_param_t) == 32);

VXCAM_EXPORT camera_module_t* init_vx_watermark_module(void);

// The record that the device's library receives.
typedef struct wm_plane_info {
  uint32_t width;
  uint32_t height;
  uint32_t size;
  uint32_t stride;
  uint32_t offset;
  uint8_t* base;
} wm_plane_info;

typedef struct wm_frame_info {
  wm_plane_info planes[2];
  const char* text;
  watermark_values_t values;
} wm_frame_info;
VXCAM_ASSERT_ABI32(sizeof(wm_frame_info) == 72);

// Each plane's size is its stride * scanlines: the frame's own `size` fields are not read.
VXCAM_EXPORT void to_frame_info(wm_frame_info* out, const watermark_param_t* param);

VXCAM_END_C
