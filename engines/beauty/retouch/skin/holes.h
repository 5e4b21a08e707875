// The gaps that a mask encloses.
#pragma once

#include "engines/beauty/context/outcome.h"
#include "engines/beauty/image/regions.h"

namespace vxcam::beauty {

// Labels the zeros of `box`. Those that reach none of its sides are the candidates.
inline FbStatus FindHoles(FbHeap* heap, ConstPlane mask, FbRect box, RegionList* holes) {
  const FbStatus status = FbLabelRegions(heap, mask, holes, box, 0);
  for (FbRegion& gap : *holes) {
    gap.candidate = gap.left > box.x && gap.top > box.y && gap.right < Right(box) - 1 &&
                    gap.bottom < Bottom(box) - 1;
  }
  return IsError(status) ? status : kFbOk;
}

}  // namespace vxcam::beauty
