// A test plane with its integral images.
#pragma once

#include "engines/face/detector/cascade/feature.h"
#include "tests/support/test_plane.h"

namespace vxcam::face {

struct Integrated {
  // The shift is kept because a level can read the squares only if it knows how far they were
  // shifted.
  explicit Integrated(const test::TestPlane& luma, int shift = 0)
      : sums(luma.width(), luma.height()), squares(luma.width(), luma.height()), pre_shift(shift) {
    FdIntegralSumsSquares(luma, sums, squares, shift, nullptr, luma.view().bounds());
  }

  FdIntegrals integrals() const { return {sums, squares, sums.view().bounds(), pre_shift}; }
  FdLevel Level(int window_size, int scale = kOneQ10) const {
    return {integrals(), window_size, scale};
  }

  test::TestPlaneOf<uint32_t> sums;
  test::TestPlaneOf<uint32_t> squares;
  int pre_shift;
};

// A plane that holds just one window, at (1, 1), with `picture` laid on it in `orientation`.
template <typename Picture>
Integrated OneWindow(int side, FdOrientation orientation, Picture picture) {
  return Integrated(test::TestPlane::Generate(side + 1, side + 1, [&](int column, int row) {
    // The window starts at (1, 1) because its sums need a row above and a column to the left. The
    // bright border shows up in any sum that strays into it.
    if (column == 0 || row == 0) return 255;
    // The transpose comes first and the mirrors act on the picture's own axes. With side 22 and
    // kMirrorX alone, column 1 shows the picture's x = 21.
    const int x = (orientation & kTranspose ? row : column) - 1;
    const int y = (orientation & kTranspose ? column : row) - 1;
    return int(picture(orientation & kMirrorX ? side - 1 - x : x,
                       orientation & kMirrorY ? side - 1 - y : y));
  }));
}

inline int Speckle(int x, int y) {
  // The unsigned product wraps, and its top seven bits give 0 to 127, so the values run from 70 to
  // 197 and are the same on every run.
  return 70 + int((x * 73 + y * 179 + 5) * 2654435761u * (x + y + 1) >> 25);
}

}  // namespace vxcam::face
