// Inverses and solutions of small linear systems.
#pragma once

#include <cmath>

#include "engines/common/plane.h"
#include "engines/superphoto/runtime/transform.h"

namespace vxcam::superphoto {

// Minors and determinants are rounded to single precision whatever the matrix holds.
template <typename T>
float vdMinor3x3(int row, int column, const VDMatrix<3, 3, T>& m) {
  const int upper = row == 0 ? 1 : 0, lower = row == 2 ? 1 : 2;
  const int left = column == 0 ? 1 : 0, right = column == 2 ? 1 : 2;
  return float(m(upper, left) * m(lower, right) - m(lower, left) * m(upper, right));
}

template <typename T>
float vdDeterminant3x3(const VDMatrix<3, 3, T>& m) {
  return float(m[0] * vdMinor3x3(0, 0, m) - m[1] * vdMinor3x3(0, 1, m) +
               m[2] * vdMinor3x3(0, 2, m));
}

template <typename T>
inline constexpr double kSingularBelow = std::is_same_v<T, float> ? 0.01 : 0.001;

// A singular matrix gives false and an inverse of zeros.
template <typename T>
bool vdInvert3x3(const VDMatrix<3, 3, T>& m, VDMatrix<3, 3, T>& inverse) {
  const T determinant = vdDeterminant3x3(m);
  inverse = {};
  if (!(std::abs(determinant) >= kSingularBelow<T>)) return false;
  const T reciprocal = 1 / determinant;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const T term = vdMinor3x3(column, row, m) * reciprocal;
      inverse(row, column) = (row + column) % 2 ? -term : term;
    }
  }
  return true;
}

// Solves a x = b for a square `a`, destroying it and leaving x in `b`, which may be empty. Returns
// the sign of the row exchanges, or 0 when `a` is singular.
int vdSolveLinearSystem(PlaneView<double> a, PlaneView<double> b);

}  // namespace vxcam::superphoto
