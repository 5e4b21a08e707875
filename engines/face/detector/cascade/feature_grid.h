// Places a feature's cells on a window and sums them.
#pragma once

#include "engines/face/detector/cascade/feature.h"

namespace vxcam::face {

// Where a feature's corners lie from a window's origin: the first, and the steps to the next
// column and row of cells. The orientation only decides where the first corner lies, which way the
// two steps point and whether the sums change sign, so it costs nothing per cell. The same for all
// windows of a level.
struct GridLayout {
  ptrdiff_t first;
  ptrdiff_t across;
  ptrdiff_t down;
};

// A mirror, but not both, turns every sum's sign.
constexpr bool Negates(FdOrientation orientation) {
  return bool(orientation & kMirrorX) != bool(orientation & kMirrorY);
}

namespace grid_detail {

struct Axis {  // pixels
  int first;
  int step;
};

// Only the anchor and the unit are rounded, so that all cells are equal. A mirrored grid is
// anchored anew at its own first cell and walked from the far end.
[[gnu::always_inline]] inline Axis Place(const FdWindow& window, bool mirrored, int anchor,
                                         int unit, int cells) {
  const int step = window.scale * unit >> 10;
  if (!mirrored) return {(window.scale * anchor >> 10) - step, step};
  const int mirrored_anchor = window.window_size - anchor - (cells - 2) * unit;
  return {(window.scale * mirrored_anchor >> 10) + (cells - 1) * step, -step};
}

}  // namespace grid_detail

[[gnu::always_inline]] inline GridLayout LayOut(FdOrientation orientation, const FdWindow& window,
                                                const FdFeature& feature) {
  const bool census = IsCensus(feature.type);
  const FdGridSize size = census ? FdGridSize{3, 3} : GridSize(feature.type);
  const grid_detail::Axis x = grid_detail::Place(window, orientation & kMirrorX, feature.x,
                                                 census ? 1 : feature.w, size.across);
  const grid_detail::Axis y = grid_detail::Place(window, orientation & kMirrorY, feature.y,
                                                 census ? 1 : feature.h, size.down);
  const ptrdiff_t x_pitch = orientation & kTranspose ? window.stride : 1;
  const ptrdiff_t y_pitch = orientation & kTranspose ? 1 : window.stride;
  return {x.first * x_pitch + y.first * y_pitch, x.step * x_pitch, y.step * y_pitch};
}

// A feature's cells on one window, addressed as the model sees them.
template <int kType, bool kNegated>
class CellGrid {
 public:
  [[gnu::always_inline]] CellGrid(const uint32_t* origin, const GridLayout& layout)
      : first_(origin + layout.first), across_(layout.across), down_(layout.down) {}

  // The pixel sum of a block of cells.
  [[gnu::always_inline]] uint32_t Sum(int column, int row, int columns = 1, int rows = 1) const {
    const uint32_t sum = Corner(column + columns, row + rows) - Corner(column, row + rows) -
                         (Corner(column + columns, row) - Corner(column, row));
    return kNegated ? -sum : sum;
  }

  // The weighted sum of a rectangle feature; 0 on a uniform window.
  [[gnu::always_inline]] int32_t Difference() const {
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
  uint32_t Corner(int column, int row) const { return first_[column * across_ + row * down_]; }

  const uint32_t* first_;
  ptrdiff_t across_;
  ptrdiff_t down_;
};

// The grid of one window in an orientation known when compiling.
template <FdOrientation kOrientation, int kType>
class FeatureGrid : public CellGrid<kType, Negates(kOrientation)> {
 public:
  [[gnu::always_inline]] FeatureGrid(const FdWindow& window, const FdFeature& feature)
      : CellGrid<kType, Negates(kOrientation)>(window.origin,
                                               LayOut(kOrientation, window, feature)) {}
};

}  // namespace vxcam::face
