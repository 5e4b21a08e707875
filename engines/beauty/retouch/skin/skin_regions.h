// The connected areas of skin that smoothing treats one by one.
#pragma once

#include "engines/beauty/image/local_variance.h"
#include "engines/beauty/retouch/skin/skin_mask.h"

namespace vxcam::beauty {

struct SkinRegion {
  FbRect rect;  // in face coordinates
  bool belongs_to_face;
  ProtectedFeatures features;  // of that face
};

struct SkinRegions {
  static constexpr int kCapacity = 100;

  std::span<const SkinRegion> found() const { return slots.span().first(count); }

  HeapArray<SkinRegion> slots;
  int count = 0;
};

// Also leaves kSkin only well inside the regions; the mask's other skin becomes doubtful.
// kFbNothingDone when there is no region.
FbStatus FindSkinRegions(const RetouchContext& context, SkinMask& mask, SkinRegions* regions);

}  // namespace vxcam::beauty
