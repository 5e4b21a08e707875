// The fixed test of whether a colour can be skin.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/skin_wedge.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// The squared distance from grey.
constexpr int SquaredChroma(Ycc pixel) { return Square(pixel.cb - 128) + Square(pixel.cr - 128); }

// Both Cb and Cr are nearer to neutral than `band`.
inline bool IsGrey(Ycc pixel, int band = 10) {
  return std::abs(pixel.cb - 128) < band && std::abs(pixel.cr - 128) < band;
}

// Within the skin wedge by the picture's chroma level (0 ... 25), but neither a strong red nor
// dark. Near-greys are not ruled out.
constexpr bool PassesSkinColorRule(Ycc pixel, int chroma_level) {
  const bool is_red = pixel.cr >= 169 && pixel.cb >= 104 && pixel.cb <= 152;
  return InSkinWedge(pixel.cb, pixel.cr, chroma_level) && !is_red && pixel.y >= 40 &&
         pixel.cb >= 90;
}

}  // namespace vxcam::beauty
