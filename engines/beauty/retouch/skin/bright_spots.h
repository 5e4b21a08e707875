// Finding the shine on faces, and weighting it for its removal.
#pragma once

#include "engines/beauty/retouch/skin/spot_skin_mask.h"

namespace vxcam::beauty {

struct ShinyFace {
  const FbFace* face;
  FbRect rect;  // what is retouched for it, in face coordinates
  Ycc skin;
  int brightest;  // of its smoothed skin
  int blur;       // the window that hides its shine, in face coordinates
};

struct BrightSpots {
  static constexpr int kShift = 2;  // log2 of the pixels to a weight, each way

  std::span<ShinyFace> faces() const { return slots.span().first(count); }

  OwnedPlane weights;
  HeapArray<ShinyFace> slots;
  int count = 0;
};

// Gives a weight of 255 to the skin that outshines all of its face's `smoothed_luma`, which has the
// size of the skin's mask. Faces without eyes are passed over.
FbStatus FbBrightSpotDetect(const RetouchContext& context, const SpotSkin& skin,
                            ConstPlane smoothed_luma, BrightSpots* spots);

// Drops the marks on eyes and mouths and spreads the others into soft weights, by the level.
FbStatus FbBrightSpotWeightMap(const RetouchContext& context, const BrightSpots& spots);

}  // namespace vxcam::beauty
