// The video beautification of each camera sensor.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vxcam {

inline constexpr uint32_t kVfbLevelCount = 9;

// The smoothing at each beauty level.
using VfbLevels = std::array<uint8_t, kVfbLevelCount>;

struct vfb_sensor_cfg_t {
  std::string_view sensor;
  VfbLevels face_mode = {0, 10, 20, 30, 40, 60, 80, 100, 140};
  VfbLevels normal_mode = {0, 50, 60, 70, 80, 100, 120, 160, 210};
};

inline constexpr vfb_sensor_cfg_t kVfbSensors[] = {
    {"imx179"},                                             //
    {"imx298", {0, 10, 20, 30, 40, 60, 80, 100, 120}, {}},  //
    {"s5k3p8"},                                             //
    {"s5k3p8sp"},                                           //
    {"imx371"},                                             //
};

}  // namespace vxcam
