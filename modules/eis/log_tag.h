// The log tags of the eis module and its engines.
#pragma once

namespace vxcam {

inline constexpr char kEisLogTag[] = "VXCAMERA_EIS";
inline constexpr char kRefinerLogTag[] = "EIS_ENGINE";
inline constexpr char kGyroStabilizerLogTag[] = "INVENSENSE_EIS_ENGINE";

}  // namespace vxcam
