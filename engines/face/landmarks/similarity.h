// A rotation with scaling, and the one that best lays a shape over another.
#pragma once

#include "engines/face/landmarks/shape.h"

namespace vxcam::face::landmarks {

// Multiplication by the complex number a + ib, in Q10.
struct Similarity {
  int32_t a;
  int32_t b;

  Point Apply(Point p) const;
  // Everything goes to the origin when there is no inverse.
  Point Undo(Point p) const;
};

struct Alignment {
  Similarity similarity;  // about the centroid
  Point centroid;
};

// Least squares of `points`, which lie in a patch, onto `reference` (Q16, anywhere).
Alignment FfdAlignSimilarity(std::span<const Point> points, std::span<const Point> reference);

}  // namespace vxcam::face::landmarks
