// The switch for the engine's debug files.
#pragma once

#include "platform/properties.h"

namespace vxcam::superphoto {

inline bool DebugFilesWanted() { return get_prop("persist.camera.superphoto.debug", "0") != 0; }

}  // namespace vxcam::superphoto
