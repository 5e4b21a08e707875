// Our declarations of the device's motion-detection library, lib_veltrix_md.so.
#pragma once

#include "vxcam/camera_image.h"

struct MD_frame_info {
  uint32_t width;
  uint32_t height;
  uint32_t size;
  uint32_t stride;
  uint32_t offset;

  bool operator==(const MD_frame_info&) const = default;
};

struct MD_init_info {
  uint32_t width;
  uint32_t height;
  uint32_t options[3] = {0, 2, 1};  // only the library knows what they mean
  MD_frame_info planes[2];

  bool operator==(const MD_init_info&) const = default;
};
static_assert(sizeof(MD_init_info) == 60);

struct MD_3A_info {
  uint32_t time_code;  // the local time, in the decimal digits hhmmssmmm
  uint32_t exposure[3];
  float gyro[3];  // the readings since the previous frame, summed
};
static_assert(sizeof(MD_3A_info) == 28);

extern "C" {

// Null on failure.
VXCAM_EXPORT void* Motion_Detection_Init(MD_init_info* info);
VXCAM_EXPORT void Motion_Detection_Preprocess_Previous_Frame(void* handle, void* frame_buffer,
                                                             MD_3A_info* info);
VXCAM_EXPORT void Motion_Detection_Preprocess_Current_Frame(void* handle, void* frame_buffer,
                                                            MD_3A_info* info);
// May run while another thread preprocesses.
VXCAM_EXPORT int Motion_Detection_Process(void* handle, void* result_buffer);
VXCAM_EXPORT void Motion_Detection_Deinit(void* handle);
}
