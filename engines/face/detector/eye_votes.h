// From the many windows that look like an eye to the two eyes.
#pragma once

#include <span>

#include "engines/common/rect.h"

namespace vxcam::face {

struct EyeHit {
  FbRect window;
  int score;
};

// Squares; all zero when not found.
struct EyePair {
  FbRect strongest;
  FbRect second;
};

// The two heaviest clusters of hits in `area` that lie 40 % of its longer side apart.
EyePair ElectEyes(std::span<const EyeHit> hits, FbRect area);

}  // namespace vxcam::face
