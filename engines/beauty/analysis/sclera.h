// The whites of an eye: two bright columns with the iris between them.
#pragma once

#include <optional>

#include "engines/common/plane.h"

namespace vxcam::beauty {

struct ScleraPeaks {
  int left;
  int right;
};

// `cut` is kEyeCropWidth wide. Nothing when it is black or has no two such columns a quarter of its
// width apart.
std::optional<ScleraPeaks> FindScleraPeaks(ConstPlane cut);

}  // namespace vxcam::beauty
