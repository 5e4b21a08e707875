// Our declarations of the device's HDR library and of the memory library that goes with it.
#pragma once

#include "modules/function_list.h"

struct ashdr_image_t {
  uint32_t format = 0x802;  // luma, then interleaved chroma in the camera's order
  int32_t width;
  int32_t height;
  uint8_t* planes[4];
  int32_t pitches[4];
};
VXCAM_ASSERT_ABI32(sizeof(ashdr_image_t) == 44);

struct ashdr_inputs_t {
  int32_t count;
  ashdr_image_t* images;
};

// Working space that the caller lends, zeroed.
struct ashdr_scratch_t {
  uint32_t words[3];
};

// Only the library knows what the options mean.
struct ashdr_hdr_param_t {
  int32_t tone_length = 25;
  int32_t brightness = 0;
  int32_t saturation = 5;
  int32_t option_a = 0;
  ashdr_scratch_t* scratch = nullptr;
  int32_t option_b = 1;
};
VXCAM_ASSERT_ABI32(sizeof(ashdr_hdr_param_t) == 24);

struct ashdr_denoise_param_t {
  int32_t ring_noise = 0;
  int32_t sharpness = 50;
  int32_t color_denoise = 50;
  int32_t luma_denoise = 50;
  int32_t option = 0;
  int32_t calibrated = 1;
  const uint8_t* calibration = nullptr;
};
VXCAM_ASSERT_ABI32(sizeof(ashdr_denoise_param_t) == 28);

struct ashdr_params_t {
  ashdr_hdr_param_t* hdr;
  ashdr_denoise_param_t* denoise;
};

struct ashdr_version_t {
  int32_t numbers[4];
  const char* text;
};

// Statuses are 0 for success.
// clang-format off
#define VXCAM_DEVICE_HDR_FUNCTIONS(F) \
  F(hdrApiInit, int(void** engine, int mode)) \
  F(hdrApiGetHDRVersion, void(void* engine, const ashdr_version_t** version)) \
  F(hdrApiGetDenoiseVersion, void(void* engine, const ashdr_version_t** version)) \
  F(hdrApiUninit, void(void** engine)) \
  F(hdrApiProcess, \
    int(void* engine, const ashdr_inputs_t*, ashdr_image_t* output, const ashdr_params_t*)) \
  F(hdrApiParameterDetect, \
    int(const ashdr_image_t*, int low, int high, int step, int* result, ashdr_scratch_t*))

#define VXCAM_DEVICE_MEMORY_FUNCTIONS(F) \
  F(MMemAlloc, void*(void* context, size_t size)) \
  F(MMemRealloc, void*(void* context, void* block, size_t size)) \
  F(MMemFree, void(void* context, void* block)) \
  F(MMemSet, void(void* block, int value, size_t size))
// clang-format on
