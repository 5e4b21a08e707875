// The gamma that suits a picture.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vxcam::superphoto {

// The exponent that takes `level`, strictly between 0 and 1, to one half.
inline float GammaToMidGray(float level) {
  return float(-std::numbers::ln2 / std::log(double{level}));
}

// GammaToMidGray within [lowest, highest], for any level. A level at or beyond an end gets the
// bound that the gamma tends to there: toward 0 it falls to 0, toward 1 it grows without end. The
// plain formula would give a level of 1 or more the lowest gamma, as the logarithm changes sign
// there, and so brighten most the pictures that are brightest already.
inline float GammaToMidGrayWithin(float level, float lowest, float highest) {
  if (level <= 0) return lowest;
  if (level >= 1) return highest;
  return std::clamp(GammaToMidGray(level), lowest, highest);
}

}  // namespace vxcam::superphoto
