// Integer points.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/rect.h"

namespace vxcam {

constexpr FbPoint Centre(FbRect rect) {
  return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

constexpr int64_t SquaredDistance(FbPoint a, FbPoint b) {
  return Square(int64_t{a.x} - b.x) + Square(int64_t{a.y} - b.y);
}

}  // namespace vxcam
