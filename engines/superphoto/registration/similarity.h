// The least-squares rotation, scaling and shift that explains the displacements of points.
#pragma once

#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

// (t0, t1) is the shift, 1 + t2 the scaled cosine of the angle and t3 its scaled sine.
struct Similarity {
  ImagePoint DisplacementAt(ImagePoint p) const {
    return {t0 + t2 * p.x + t3 * p.y, t1 + t2 * p.y - t3 * p.x};
  }

  float t0;
  float t1;
  float t2;
  float t3;
};

// All that differs among the entries of the normal equations.
struct SimilaritySums {
  void Add(ImagePoint at, ImagePoint displacement, float point_weight = 1) {
    weight += point_weight;
    position = position + at * point_weight;
    squared_radius += point_weight * at.SquaredLength();
    shift = shift + displacement * point_weight;
    radial += point_weight * (at.x * displacement.x + at.y * displacement.y);
    tangential += point_weight * (at.y * displacement.x - at.x * displacement.y);
  }

  float weight = 0;
  ImagePoint position{};
  float squared_radius = 0;
  ImagePoint shift{};
  float radial = 0;
  float tangential = 0;
};

// By Cholesky factors, which have only four values. Not finite unless two points differ.
inline Similarity vdSolveSimilarityWLS(const SimilaritySums& sums) {
  const float root = std::sqrt(sums.weight);
  const float q = sums.position.x / root;
  const float p = sums.position.y / root;
  const float spread = std::sqrt(sums.squared_radius - p * p - q * q);
  const float y0 = sums.shift.x / root;
  const float y1 = sums.shift.y / root;
  const float t2 = (sums.radial - q * y0 - p * y1) / spread / spread;
  const float t3 = (sums.tangential - p * y0 + q * y1) / spread / spread;
  return {(y0 - q * t2 - p * t3) / root, (y1 - p * t2 + q * t3) / root, t2, t3};
}

}  // namespace vxcam::superphoto
