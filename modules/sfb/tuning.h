// The beautification of each camera sensor.
#pragma once

#include <string_view>

#include "vxcam/beauty.h"

namespace vxcam {

// Beauty level i smooths the skin by i times this.
inline constexpr uint32_t kSfbSmoothingPerLevel = 30;

// One sensor's row: the few values that differ between sensors, from which the full face record is
// built.
struct sfb_sensor_cfg_t {
  // Only the smoothing, skin tone and curve mode come from the row; the rest is the same for every
  // sensor. The level count is not part of the record, so the module copies it separately.
  constexpr SfbFaceParams FaceTemplate() const {
    constexpr FbRgb kViolet = {100, 100, 200};
    return {.skin_smoothing = skin_smoothing,
            .smoothing_option_b = 1,
            .smoothing_option_a = 1,
            .eye_enhancement = 50,
            .teeth_whitening = 80,
            .skin_tone = skin_tone,
            .skin_tone_area_mode = 1,
            .skin_tone_curve_mode = skin_tone_curve_mode,
            .skin_tone_color = {150, 150, 150},
            .eye_enlarging = 70,
            .spot_removal = 80,
            .face_reshaping = 50,
            .eye_ring_style = 5,
            .cheek_rgb = {250, 100, 100},
            .eye_shadow_colors = {kViolet, kViolet, kViolet},
            .lip_rgb = {250, 0, 0},
            .lip_liner_rgb = kViolet,
            .red_spots = 50};
  }

  std::string_view sensor;
  uint32_t skin_smoothing;  // until a level is chosen
  uint32_t skin_tone;
  uint32_t skin_tone_curve_mode;
  // Valid levels run from 0 to one less than this: 9 levels reach 8 * 30 = 240.
  uint32_t level_count;
};

// Looked up by exact name, so a variant needs its own row even when its values are equal.
inline constexpr sfb_sensor_cfg_t kSfbSensors[] = {
    {"s5k3m2", 60, 50, 1, 5},    //
    {"ov8858", 50, 20, 1, 5},    //
    {"ov5648", 60, 80, 2, 5},    //
    {"imx179", 40, 50, 1, 9},    //
    {"imx298", 60, 50, 1, 9},    //
    {"s5k3p8", 40, 50, 1, 9},    //
    {"s5k3p8sp", 40, 50, 1, 9},  //
};

}  // namespace vxcam
