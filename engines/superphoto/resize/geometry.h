// Where the samples of a bilinear resize fall in its source.
#pragma once

#include <algorithm>

#include "engines/common/numeric.h"

namespace vxcam::superphoto::inline resize {

// Steps fall short by this much, which keeps the last position before the source's last sample.
inline constexpr double kStepMargin = 1e-8;

// Two neighbouring samples, and how far a position lies from the first toward the second.
struct Between {
  // Positions outside 0 ... extent - 1 give the nearest sample. `position` is not NaN.
  static Between At(double position, int extent) {
    const double inside = std::clamp(position, 0.0, extent - 1.0);
    const int whole = SaturateCast(inside);
    return {whole, std::min(whole + 1, extent - 1), inside - whole};
  }

  int first;
  int second;
  double fraction;
};

template <typename Real>
struct ResizeAxis {
  // The first and last samples coincide with the source's.
  static ResizeAxis CornersAligned(int from, int to) {
    return {0, Real(from - 1) / Real(std::max(to - 1, 1))};
  }

  // The outer edges coincide with the source's.
  static ResizeAxis CentresAligned(int from, int to) {
    const Real spacing = 1 / (Real(to) / Real(from));
    return {Real(0.5) * spacing - Real(0.5), spacing};
  }

  Real At(int index) const { return start + Real(index) * step; }

  Real start;
  Real step;
};

template <typename Real = double>
struct ResizeGeometry {
  // The widths alone choose the alignment of both axes. All sizes are at least 1.
  ResizeGeometry(int from_width, int from_height, int to_width, int to_height,
                 Real margin = kStepMargin) {
    const auto align =
        to_width > from_width ? ResizeAxis<Real>::CornersAligned : ResizeAxis<Real>::CentresAligned;
    x = align(from_width, to_width);
    y = align(from_height, to_height);
    x.step -= margin;
    y.step -= margin;
  }

  ResizeAxis<Real> x;
  ResizeAxis<Real> y;
};

}  // namespace vxcam::superphoto::inline resize
