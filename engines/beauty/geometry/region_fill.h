// Paints labelled regions back into a mask.
#pragma once

#include "engines/beauty/image/regions.h"

namespace vxcam::beauty {

// Sets the pixels of every candidate region, all of which lie in `mask`.
// Returns how many regions there were.
int FbFillRegionLabels(Plane mask, const RegionList& regions, uint8_t value);

}  // namespace vxcam::beauty
