// What the benchmark's own process holds, as the kernel counts it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace vxcam::bench {

// The bytes of one field of /proc/self/status, such as "VmRSS:" or "VmHWM:"; 0 where there is none.
inline long StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return 1024 * std::atol(line.c_str() + field.size());
  }
  return 0;
}

}  // namespace vxcam::bench
