// For a host whose own sensor manager feeds the gyro stabiliser.
#pragma once

#include <cstdint>

namespace vxcam {

void sensorManagerCallback(uintptr_t a, uintptr_t b, uintptr_t c);

// The monotonic clock in microseconds.
int64_t getuTime();

}  // namespace vxcam
