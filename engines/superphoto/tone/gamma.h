// The gamma that suits a picture.
#pragma once

#include <cmath>
#include <numbers>

namespace vxcam::superphoto {

// The exponent that takes `level`, strictly between 0 and 1, to one half.
inline float GammaToMidGray(float level) {
  return float(-std::numbers::ln2 / std::log(double{level}));
}

}  // namespace vxcam::superphoto
