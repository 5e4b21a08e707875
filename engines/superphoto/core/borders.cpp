// The four bands around a rectangle.
#include "engines/superphoto/core/borders.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/resize/nearest.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

// Fills what a merge leaves at the picture's edges, from a single frame. One function sends each
// sample outside the rectangle through the merge table at `count` times its value, as if `count`
// equal frames had been summed; the other enlarges four bands with the nearest-sample resizer.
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

void vdResizeBorderBands(Plane destination, ConstPlane source, _VDRect inner) {
  // A source without pixels would make the ratios below divide by zero.
  if (IsEmpty(source.bounds())) return;
  const auto bands = [&](ConstPlane plane) {
    // Whole-number ratios: 650 columns from 160 give 4, so an inner x1 of 150 lands on 600. For
    // the source itself both ratios are 1.
    const int x = plane.width / source.width, y = plane.height / source.height;
    const int right = plane.width - 1, bottom = plane.height - 1;
    return std::array<_VDRect, 4>{{{0, 0, WrapMul(inner.x0, x), bottom},
                                   {WrapMul(inner.x1, x), 0, right, bottom},
                                   {0, 0, right, WrapMul(inner.y0, y)},
                                   {0, WrapMul(inner.y1, y), right, bottom}}};
  };
  const std::array from = bands(source), to = bands(destination);
  for (size_t i = 0; i < from.size(); ++i) vdResizeNearestRect(source, destination, from[i], to[i]);
}

}  // namespace vxcam::superphoto
