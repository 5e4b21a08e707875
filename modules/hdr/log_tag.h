// The hdr module's log tag.
#pragma once

namespace vxcam {

inline constexpr char kHdrLogTag[] = "VXCAMERA_HDR";

}  // namespace vxcam
