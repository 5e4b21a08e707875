// The fixed test of whether a colour can be skin.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// The squared distance from grey.
constexpr int SquaredChroma(Ycc pixel) { return Square(pixel.cb - 128) + Square(pixel.cr - 128); }

// Both Cb and Cr are nearer to neutral than `band`.
inline bool IsGrey(Ycc pixel, int band = 10) {
  return std::abs(pixel.cb - 128) < band && std::abs(pixel.cr - 128) < band;
}

// Skin lies beyond two lines in the Cb-Cr plane, which move outward with the picture's chroma level
// (0 ... 25). Strong reds and dark pixels are ruled out; near-greys are not.
constexpr bool PassesSkinColorRule(Ycc pixel, int chroma_level) {
  const int first_threshold = 30972 * chroma_level;
  const int second_threshold = 46747 * chroma_level - 2213826;
  const bool is_red = pixel.cr >= 169 && pixel.cb >= 104 && pixel.cb <= 152;
  return 65536 * pixel.cr + 10656 * pixel.cb - 9752818 > first_threshold &&
         65536 * pixel.cr - 82831 * pixel.cb > second_threshold && !is_red && pixel.y >= 40 &&
         pixel.cb >= 90;
}

}  // namespace vxcam::beauty
