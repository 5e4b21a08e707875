// How much memory the device has.
#pragma once

#include <cstdint>

namespace vxcam {

// -1 when the system will not say.
int64_t TotalMemoryMiB();

}  // namespace vxcam
