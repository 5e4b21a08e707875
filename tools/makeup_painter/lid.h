// The rim of an eyelid on a canvas, as a curve to draw along.
#pragma once

#include "engines/beauty/templates/canvas.h"
#include "tools/makeup_painter/layer.h"

namespace vxcam::makeup {

// Of the left eye: t runs from its outer corner (0) to its inner one (1).
class Lid {
 public:
  enum Side { kUpper = -1, kLower = 1 };  // the sign of "away from the eye" in y

  Lid(const beauty::Canvas& canvas, Side side);

  Side side() const { return side_; }

  // `lift` pixels from the rim, away from the eye.
  Point At(double t, double lift = 0) const;

  // The rim's y at x; beyond a corner, that corner's.
  double HeightAt(double x) const;

 private:
  Point OnRim(double t) const;

  Side side_;
  std::vector<Point> points_;
};

}  // namespace vxcam::makeup
