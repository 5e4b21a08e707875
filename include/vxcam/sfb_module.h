// "sfb": finds the faces in a still frame and beautifies them.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

enum {
  kSfbProcessImage = 0,        // S, process
  kSfbSensorConfig = 1,        // S, sensor: below
  kSfbSetFaceBeautyLevel = 2,  // S, level: level i smooths the skin by 30 i
};

// The sensors with a tuning of their own, by whole name: "s5k3m2", "ov8858" and "ov5648" have 5
// levels, "imx179", "imx298", "s5k3p8" and "s5k3p8sp" have 9. Any other name reports 0 levels and
// loads nothing. Each face then gets the engine's suggestions but for the skin, whose smoothing and
// tone are those of the last known sensor at the level last chosen on its ladder. Before any known
// sensor every level is ignored, and the skin gets smoothing 25 and no tone; after level 0 the skin
// too gets the engine's suggestions.

typedef struct sfb_process_t {
  camera_image_t* image;  // processed in place, laid out any way that fits (camera_image.h)
  // 0 also when there is no face. Left as it was where memory ran short, for the search or the
  // retouch: the frame may then be retouched in part, and is best replaced by a copy kept before.
  int* rc;
} sfb_process_t;

typedef struct sfb_level_t {
  uint32_t index;  // ignored unless below the sensor's level count
} sfb_level_t;

typedef union sfb_param_t {
  sfb_process_t process;
  camera_sensor_config_t sensor;
  sfb_level_t level;
} sfb_param_t;
VXCAM_ASSERT_ABI32(sizeof(sfb_param_t) == 36);

VXCAM_EXPORT camera_module_t* init_vx_sfb_module(void);

VXCAM_END_C
