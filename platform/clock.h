// The system's clocks.
#pragma once

#include <cstdint>

namespace vxcam {

// Numbered as the device numbers them.
enum class Clock {
  kTimeOfDay = 0,
  kMonotonic = 1,  // stands still in suspend
  kBoot = 4,       // runs on in suspend; stamps the sensor events
};

constexpr int64_t kNanosPerMicro = 1'000;
constexpr int64_t kNanosPerMilli = 1'000'000;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// In nanoseconds.
int64_t SystemTime(Clock clock);

}  // namespace vxcam
