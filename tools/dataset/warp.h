// Moves, turns, scales and mirrors points and planes.
#pragma once

#include <cmath>

#include "engines/common/plane.h"

namespace vxcam::dataset {

// Pixel centres are whole numbers.
struct Point {
  float x = 0;
  float y = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, float factor) { return {a.x * factor, a.y * factor}; }
inline float Length(Point a) { return std::hypot(a.x, a.y); }

// An affine map of points.
struct Warp {
  // Takes `from` to `to`. Around it the picture is mirrored left to right if asked, then scaled and
  // turned clockwise.
  static Warp Similarity(Point from, Point to, float scale, float degrees, bool mirrored = false);

  Point operator()(Point p) const { return x_axis * p.x + y_axis * p.y + offset; }
  Warp Inverse() const;
  Warp Then(const Warp& next) const;
  float scale() const { return Length(x_axis); }

  Point x_axis = {1, 0};
  Point y_axis = {0, 1};
  Point offset;
};

enum class Sampling {
  kArea,   // averages when it shrinks, as a good scaler does
  kPoint,  // one bilinear sample per pixel
};

// Draws `source` onto `target`; `warp` maps source points to target points. Pixels that the source
// does not cover keep their value, so a background can be drawn first.
void DrawWarped(ConstPlane source, const Warp& warp, Plane target,
                Sampling sampling = Sampling::kArea);

}  // namespace vxcam::dataset
