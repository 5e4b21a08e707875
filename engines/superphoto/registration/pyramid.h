// An image with its successive halvings.
#pragma once

#include <array>

#include "engines/common/plane.h"

namespace vxcam::superphoto {

struct Pyramid {
  static constexpr int kMaxLevels = 8;

  // Enough for any number of levels.
  static int64_t BytesFor(int width, int height) { return int64_t{width} * height / 3 + 2; }

  // The image reduced by 2^halvings; empty when that level was not built.
  ConstPlane Halved(int halvings) const { return halvings == 0 ? image : levels[halvings - 1]; }

  ConstPlane image;  // not a copy
  std::array<ConstPlane, kMaxLevels> levels;
};

// The levels are stored back to back in `buffer`. Without one there are none.
Pyramid vdBuildGrayPyramid(ConstPlane image, uint8_t* buffer, int level_count);

}  // namespace vxcam::superphoto
