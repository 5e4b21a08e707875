// Where the canvas warps sample: a lattice of canvas points, each projected into the source.
#pragma once

#include "engines/superphoto/sampling/sampling.h"
#include "vxcam/superphoto_canvas.h"

namespace vxcam::superphoto::inline canvas {

// From `from` to `to`, worked out in 64 bits, which any two ints fit.
inline float Extent(int from, int to) { return float(int64_t{to} - from); }

// The canvas points that an output shows.
struct Lattice {
  // Calls visit(source position) for each, row by row. Like a RunningSum the points are sums in
  // single precision, but taken before the homography, with steps given rather than shared out
  // between two ends, and down the rows too.
  template <typename Visit>
  void Walk(const float* to_source, Visit visit) const {
    float y = float(top);
    for (int row = 0; row < rows; ++row, y += row_step) {
      float x = float(left);
      for (int column = 0; column < columns; ++column, x += column_step) {
        float source_x, source_y;
        vdProjectPointF(to_source, x, y, &source_x, &source_y);
        visit(SamplePoint(source_x, source_y));
      }
    }
  }

  int left;
  int top;
  int columns;
  int rows;
  float column_step;
  float row_step;
};

// Measures a point from the first pixel of its unit of kPixels pixels.
template <int kPixels>
SamplePoint FromUnitStart(SamplePoint at) {
  const int within = at.x & (kPixels - 1);
  at.x -= within;
  at.fx += float(within);
  return at;
}

}  // namespace vxcam::superphoto::inline canvas
