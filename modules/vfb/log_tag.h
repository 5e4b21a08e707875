// The vfb module's log tag.
#pragma once

namespace vxcam {

inline constexpr char kVfbLogTag[] = "VXCAMERA_VFB";

}  // namespace vxcam
