/*
 * Writes a value into a mask wherever the label plane of a candidate region marks a pixel as its
 * own.
 */
#include "engines/beauty/geometry/region_fill.h"

namespace vxcam::beauty {

int FbFillRegionLabels(Plane mask, const RegionList& regions, uint8_t value) {
  int filled = 0;
  for (const FbRegion& region : regions) {
    if (!region.candidate) continue;
    const ConstPlane labels = region.mask.view();
    // Labels count from the corner of the region's box, hence the crop.
    const Plane box = mask.Crop(region.box());
    for (int y = 0; y < box.height; ++y) {
      const uint8_t* label = labels.Row(y);
      uint8_t* row = box.Row(y);
      for (int x = 0; x < box.width; ++x) row[x] = label[x] == kRegionOwn ? value : row[x];
    }
    ++filled;
  }
  return filled;
}

}  // namespace vxcam::beauty
