// Our declarations of the device's video face-beautification engine, libFNVfbEngineHAL.so.
#pragma once

#include "vxcam/fb_types.h"

// How faces are treated.
struct vfb_face_params_t {
  uint8_t head[4];
  uint8_t smoothing;
  uint8_t toning;
  uint8_t tail[14];
};
static_assert(sizeof(vfb_face_params_t) == 20);

// How the whole picture is treated. Only the engine knows what the options mean.
struct vfb_params_t {
  uint8_t smoothing;
  uint32_t option_a;
  uint16_t option_b;
  uint8_t toning;
  uint8_t options_c[3];
  uint8_t option_d;
  uint8_t options_e[2];
  uint32_t option_f;
  vfb_face_params_t* face;  // or null
};
VXCAM_ASSERT_ABI32(sizeof(vfb_params_t) == 28);
static_assert(offsetof(vfb_params_t, toning) == 10 && offsetof(vfb_params_t, option_d) == 14);

struct alignas(4) VfbFace {
  uint8_t bytes[568];
};

struct VfbFaceList {
  uint32_t count;  // in: the room; out: the faces found
  uint32_t unused;
  VfbFace* faces;
};

// Statuses are 0 for success.
struct VfbEngine;
struct VfbEngineOps {
  void (*destroy)(VfbEngine* engine);
  void (*set_parameters)(VfbEngine* engine, const vfb_params_t* params);
  int (*detect)(VfbEngine* engine, uint32_t frame_number, const FbImage* image, int angle);
  void (*process)(VfbEngine* engine, uint32_t frame_number, const FbImage* image, int zero,
                  int angle);
  int (*get_faces)(VfbEngine* engine, VfbFaceList* list);
};
struct VfbEngine {
  const VfbEngineOps* ops;
};

extern "C" VXCAM_EXPORT int VfbEngineCreate(uint32_t width, uint32_t height, GT_FMT format,
                                            uint32_t flags, VfbEngine** engine);
