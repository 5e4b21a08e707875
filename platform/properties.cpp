#include "platform/properties.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vxcam {

int get_prop(const char* key, const char* fallback) {
  const long value = std::strtol(GetProperty(key, fallback).text, nullptr, 10);
  return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace vxcam
