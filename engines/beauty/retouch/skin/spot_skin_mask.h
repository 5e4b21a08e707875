// The skin of the faces, shine and other enclosed spots included, in cells of 8 x 8 pixels.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

inline constexpr int kSpotCell = 8;

struct SpotSkin {
  OwnedPlane mask;       // kSkin or kNotSkin
  HeapArray<Ycc> means;  // of the skin of each face of the context
};

// kFbNothingDone when one of the faces shows no skin.
FbStatus FbSpotSkinMask(const RetouchContext& context, const FbImage& work, SpotSkin* skin);

}  // namespace vxcam::beauty
