// Reading a plane between its samples. No position reads outside a plane that is not empty.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/plane.h"

namespace vxcam::superphoto::inline sampling {

template <typename Real>
constexpr Real Mix(Real first, Real second, Real fraction) {
  return first * (1 - fraction) + second * fraction;
}

// Across first, then down.
template <typename Real, typename T>
constexpr Real MixFour(T upper_left, T upper_right, T lower_left, T lower_right, Real fx, Real fy) {
  return Mix(Mix(Real(upper_left), Real(upper_right), fx),
             Mix(Real(lower_left), Real(lower_right), fx), fy);
}

// A position cut toward zero, so that fractions are negative between -1 and 0.
struct SamplePoint {
  template <typename Real>
  SamplePoint(Real at_x, Real at_y)
      : x(SaturateCast(at_x)),
        y(SaturateCast(at_y)),
        fx(float(at_x - Real(x))),
        fy(float(at_y - Real(y))),
        finite(std::isfinite(at_x) && std::isfinite(at_y)) {}

  // True when a width x height image holds all four neighbours.
  bool Inside(int width, int height) const {
    return finite && x >= 0 && y >= 0 && x + int64_t{1} < width && y + int64_t{1} < height;
  }

  int x;
  int y;
  float fx;
  float fy;
  bool finite;
};

// Truncates. Neighbours outside the plane are replaced by the nearest inside.
template <typename T>
T SampleBilinear(PlaneView<const T> plane, SamplePoint at) {
  const int x = std::min(at.x, plane.width - 1);
  const int y = std::min(at.y, plane.height - 1);
  return SaturateCast<T>(MixFour(plane.ClampedAt(x, y), plane.ClampedAt(x + 1, y),
                                 plane.ClampedAt(x, y + 1), plane.ClampedAt(x + 1, y + 1), at.fx,
                                 at.fy));
}

template <typename T>
T SampleBilinearOrZero(PlaneView<const T> plane, SamplePoint at) {
  return at.Inside(plane.width, plane.height) ? SampleBilinear(plane, at) : T{0};
}

inline uint8_t SampleNearest(ConstPlane plane, double x, double y) {
  return plane.ClampedAt(SaturateCast(x + 0.5), SaturateCast(y + 0.5));
}

}  // namespace vxcam::superphoto::inline sampling
