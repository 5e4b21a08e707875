// Places a feature's cells on a window and sums them.
#pragma once

#include "engines/face/detector/cascade/feature.h"

namespace vxcam::face {

// Cells are addressed as the model sees them. The orientation only decides where the first corner
// lies and which way the two steps point, so it costs nothing per cell.
template <FdOrientation kOrientation, int kType>
class FeatureGrid {
 public:
  FeatureGrid(const FdWindow& window, const FdFeature& feature) {
    constexpr FdGridSize kSize = GridSize(kType);
    const Axis x =
        Place<kMirrorsX>(window, feature.x, IsCensus(kType) ? 1 : feature.w, kSize.across);
    const Axis y = Place<kMirrorsY>(window, feature.y, IsCensus(kType) ? 1 : feature.h, kSize.down);
    const ptrdiff_t x_pitch = kOrientation & kTranspose ? window.stride : 1;
    const ptrdiff_t y_pitch = kOrientation & kTranspose ? 1 : window.stride;
    first_ = window.origin + x.first * x_pitch + y.first * y_pitch;
    across_ = x.step * x_pitch;
    down_ = y.step * y_pitch;
  }

  // The pixel sum of a block of cells.
  uint32_t Sum(int column, int row, int columns = 1, int rows = 1) const {
    const uint32_t sum = Corner(column + columns, row + rows) - Corner(column, row + rows) -
                         (Corner(column + columns, row) - Corner(column, row));
    return kMirrorsX == kMirrorsY ? sum : -sum;
  }

  // The weighted sum of a rectangle feature; 0 on a uniform window.
  int32_t Difference() const {
    switch (kType) {
      case kEdgeAcross:
        return Sum(0, 0) - Sum(1, 0);
      case kEdgeDown:
        return Sum(0, 0) - Sum(0, 1);
      case kLineAcross:
        return Sum(0, 0, 3, 1) - 3 * Sum(1, 0);
      case kLineDown:
        return Sum(0, 0, 1, 3) - 3 * Sum(0, 1);
      case kCheckerboard:
        return Sum(0, 0) - Sum(1, 0) - Sum(0, 1) + Sum(1, 1);
      case kCentreSurround:
        return Sum(0, 0, 3, 3) - 9 * Sum(1, 1);
      case kWideLineAcross:
        return Sum(0, 0, 4, 1) - 2 * Sum(1, 0, 2, 1);
      default:
        return Sum(0, 0, 1, 4) - 2 * Sum(0, 1, 1, 2);
    }
  }

 private:
  static constexpr bool kMirrorsX = kOrientation & kMirrorX;
  static constexpr bool kMirrorsY = kOrientation & kMirrorY;

  struct Axis {  // pixels
    int first;
    int step;
  };

  // Only the anchor and the unit are rounded, so that all cells are equal. A mirrored grid is
  // anchored anew at its own first cell and walked from the far end.
  template <bool kMirrored>
  static Axis Place(const FdWindow& window, int anchor, int unit, int cells) {
    const int step = window.scale * unit >> 10;
    if (!kMirrored) return {(window.scale * anchor >> 10) - step, step};
    const int mirrored_anchor = window.window_size - anchor - (cells - 2) * unit;
    return {(window.scale * mirrored_anchor >> 10) + (cells - 1) * step, -step};
  }

  uint32_t Corner(int column, int row) const { return first_[column * across_ + row * down_]; }

  const uint32_t* first_;
  ptrdiff_t across_;
  ptrdiff_t down_;
};

}  // namespace vxcam::face
