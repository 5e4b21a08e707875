// The video refiner's settings, which come from properties.
#pragma once

#include "platform/properties.h"
#include "vxcam/eis_module.h"

namespace vxcam {

struct RefinerTuning {
  // Logs the values as they are read, then brings them into the library's ranges.
  explicit RefinerTuning(const eis_prepare_t& stream);

  int gyro_time_lag;
  int mode = get_prop("persist.camera.eis.mode", "1");
  int motion = get_prop("persist.camera.eis.motion", "3");
  int accuracy = get_prop("persist.camera.eis.accuracy", "1");
  int fps = get_prop("persist.camera.eis.fps", "30");
  int fix_level = get_prop("persist.camera.eis.fix_lv", "4");
  int moving_subject = get_prop("persist.camera.eis.movsub_lv", "3");
  int no_movement = get_prop("persist.camera.eis.nomov_lv", "2");
  int featureless = get_prop("persist.camera.eis.fless_lv", "0");
  int rolling_shutter = get_prop("persist.camera.eis.rs_coeff", "60");
  int spatial_nr = get_prop("persist.camera.eis.spatialnr", "2");
  int temporal_luma_nr = get_prop("persist.camera.eis.temporal_lu", "2");
  int temporal_chroma_nr = get_prop("persist.camera.eis.temporal_ch", "2");
  int luma_enhance = get_prop("persist.camera.eis.lu_enhance", "2");
  int chroma_enhance = get_prop("persist.camera.eis.ch_enhance", "2");
};

}  // namespace vxcam
