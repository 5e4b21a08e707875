// "temp": the smallest module, with which a host can test its side of the event interface.
#pragma once

#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum {
  kTempAnswer = 0,  // S, temp_param_t
  kTempIgnore = 1,  // A, does nothing
};

typedef struct temp_param_t {
  uint32_t unused[3];
  int* answer;  // receives 99
  int* rc;      // receives -1
} temp_param_t;
VXCAM_ASSERT_ABI32(sizeof(temp_param_t) == 20);

VXCAM_EXPORT camera_module_t* init_vx_temp_module(void);

VXCAM_END_C
