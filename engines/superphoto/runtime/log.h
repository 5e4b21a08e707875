// The engine's log tag, for the VX_LOG macros.
#pragma once

#include "platform/log.h"

namespace vxcam::superphoto {

inline constexpr char kLogTag[] = "Marvind";

}  // namespace vxcam::superphoto
