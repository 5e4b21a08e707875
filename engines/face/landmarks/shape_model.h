// Linear models of a shape, or of one part of it, in patch coordinates.
#pragma once

#include "engines/face/landmarks/shape.h"

namespace vxcam::face::landmarks {

// Coefficients are Q16 pixels.
struct ShapeModel {
  Point Mean(int point) const { return {values[point], values[point_count + point]}; }
  Point Basis(int vector, int point) const { return Mean(2 * point_count * (vector + 1) + point); }

  const int32_t* values;
  int point_count;
};

// The mean (Q16 pixels), then orthonormal vectors (Q16); each holds every x, then every y.
template <int kPoints, int kVectors>
struct ShapeModelTable {
  operator ShapeModel() const { return {values, kPoints}; }

  int32_t values[(1 + kVectors) * 2 * kPoints];
};

inline constexpr int kMaxShapeVectors = 36;

// Both use as many vectors as there are coefficients.
void ProjectShape(ShapeModel model, std::span<const Point> points, std::span<int32_t> coefficients);
void FfdShapeFromCoefs(std::span<Point> points, std::span<const int32_t> coefficients,
                       ShapeModel model);

// Replaces the points by what the model's first `vector_count` vectors can say of them.
void FfdRegularizePart(ShapeModel model, std::span<Point> points, int vector_count);

// What holds the coefficients of a whole shape back.
struct Restraint {
  std::span<const int32_t> limits;  // one for each vector in use
  // Those of the last image, to damp against; none when empty or when the first is 0.
  std::span<const int32_t> previous = {};
  // A coefficient that changes by more than this part of its previous value changes only by this
  // part of the difference. The first two use a half.
  int damping_divisor = 1;
};

void RestrainCoefficients(const Restraint& restraint, std::span<int32_t> coefficients);
void RestrainShape(ShapeModel model, const Restraint& restraint, std::span<Point> points);

}  // namespace vxcam::face::landmarks
