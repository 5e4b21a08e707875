// The engine's pool keeps its threads between rounds of work on the crew that every engine shares.
#pragma once

#include "engines/common/crew.h"

namespace vxcam::superphoto {

using vxcam::Crew;

}  // namespace vxcam::superphoto
