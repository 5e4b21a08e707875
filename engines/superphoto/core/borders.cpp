// The four bands around a rectangle.
#include "engines/superphoto/core/borders.h"

#include "engines/superphoto/resample/nearest.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

void vdApplyCurveOutsideRect(ConstPlane source, Plane destination, int count, _VDRect rect,
                             MergeTable table) {
  if (table.empty()) return;
  for (const FbRect band : BandsAround(AreaInside(rect, source.bounds()), source.bounds())) {
    for (int y = band.y; y < Bottom(band); ++y) {
      for (int x = band.x; x < Right(band); ++x)
        destination.At(x, y) = table[count * source.At(x, y)];
    }
  }
}

void vdResizeBorderBands(Plane destination, ConstPlane source, BorderBands bands) {
  const _VDRect inner = {bands.left, bands.top, source.width - bands.right - 1,
                         source.height - bands.bottom - 1};
  for (const FbRect band : BandsAround(AreaInside(inner, source.bounds()), source.bounds())) {
    if (IsEmpty(band)) continue;
    const int x = destination.width / source.width, y = destination.height / source.height;
    vdResizeNearest(source.Crop(band),
                    destination.Crop({band.x * x, band.y * y, band.width * x, band.height * y}));
  }
}

}  // namespace vxcam::superphoto
