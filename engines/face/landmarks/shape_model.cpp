// Projection onto a linear shape model, and the way back.
#include "engines/face/landmarks/shape_model.h"

#include <cstdlib>

namespace vxcam::face::landmarks {

// The vectors are orthonormal, so each coefficient is simply the dot product of one vector with
// the points' offsets from the mean.
void ProjectShape(ShapeModel model, std::span<const Point> points,
                  std::span<int32_t> coefficients) {
  for (int k = 0; k < std::ssize(coefficients); ++k) {
    int64_t sum = 0;
    for (int i = 0; i < model.point_count; ++i) {
      const Point basis = model.Basis(k, i), mean = model.Mean(i);
      // The mean drops from Q16 to the points' Q10. Q16 times Q10 gives Q26, and the shift by 10
      // below leaves Q16: a basis value of 65536 and an offset of 1024, one pixel, give 65536.
      sum += int64_t{basis.x} * (points[i].x - (mean.x >> 6)) +
             int64_t{basis.y} * (points[i].y - (mean.y >> 6));
    }
    coefficients[k] = int32_t(RoundShiftAway(sum, 10));
  }
}

void FfdShapeFromCoefs(std::span<Point> points, std::span<const int32_t> coefficients,
                       ShapeModel model) {
  for (int i = 0; i < model.point_count; ++i) {
    int64_t x = int64_t{model.Mean(i).x} * 256, y = int64_t{model.Mean(i).y} * 256;  // Q24
    for (int k = 0; k < std::ssize(coefficients); ++k) {
      // Both factors are cut to Q12 so that their product is Q24 like the scaled mean; the shift
      // by 14 then leaves Q10.
      x += int64_t{coefficients[k] >> 4} * (model.Basis(k, i).x >> 4);
      y += int64_t{coefficients[k] >> 4} * (model.Basis(k, i).y >> 4);
    }
    points[i] = {int32_t(RoundShiftAway(x, 14)), int32_t(RoundShiftAway(y, 14))};
  }
}

void FfdRegularizePart(ShapeModel model, std::span<Point> points, int vector_count) {
  int32_t storage[kMaxShapeVectors];
  const std::span coefficients(storage, vector_count);
  ProjectShape(model, points, coefficients);
  FfdShapeFromCoefs(points, coefficients, model);
}

void RestrainCoefficients(const Restraint& restraint, std::span<int32_t> coefficients) {
  const bool damped = !restraint.previous.empty() && restraint.previous[0] != 0;
  for (size_t k = 0; k < coefficients.size(); ++k) {
    int64_t value = coefficients[k];
    if (damped) {
      // With a divisor of 2 and a previous value of 1000, a new 1600 becomes 1300, while 1400
      // passes as it is. A divisor of 1 changes nothing.
      const int divisor = k < 2 ? 2 : restraint.damping_divisor;
      const int64_t previous = restraint.previous[k], change = value - previous;
      if (std::abs(change) > std::abs(previous) / divisor) value = previous + change / divisor;
    }
    coefficients[k] =
        int32_t(std::clamp<int64_t>(value, -restraint.limits[k], restraint.limits[k]));
  }
}

void RestrainShape(ShapeModel model, const Restraint& restraint, std::span<Point> points) {
  int32_t storage[kMaxShapeVectors];
  // The number of limits sets how many vectors take part, at most kMaxShapeVectors.
  const std::span coefficients(storage, restraint.limits.size());
  ProjectShape(model, points, coefficients);
  RestrainCoefficients(restraint, coefficients);
  FfdShapeFromCoefs(points, coefficients, model);
}

}  // namespace vxcam::face::landmarks
