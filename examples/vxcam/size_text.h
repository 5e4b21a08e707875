// How vxcam writes counts and sizes in its lines.
#pragma once

#include <cstdint>
#include <string>

#include "examples/picture/picture.h"

namespace vxcam::example {

// "1,073,741,823".
std::string Grouped(uint64_t count);

// "640x480".
std::string SizeText(int64_t width, int64_t height);
inline std::string SizeText(const Picture& picture) {
  return SizeText(picture.width, picture.height);
}

}  // namespace vxcam::example
