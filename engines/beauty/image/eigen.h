// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix, in fixed point.
#pragma once

#include <array>
#include <cstdint>

namespace vxcam::beauty {

using Vector3 = std::array<int32_t, 3>;
using Matrix3 = std::array<int32_t, 9>;  // row by row

template <typename Value>
struct EigenSystem {
  Vector3 Axis(int k) const { return {vectors[k], vectors[3 + k], vectors[6 + k]}; }

  std::array<Value, 3> values;  // ascending; equal ones keep their order
  Matrix3 vectors;              // column k is the unit vector of values[k], Q7
};

using FbColorEigen = EigenSystem<int32_t>;

// From a Q7 matrix to Q7 values, computed in Q16.
FbColorEigen FbSymEigen3(const Matrix3& covariance_q7);

// From a matrix of whole numbers to Q12 values, computed in Q12.
EigenSystem<int64_t> FbSymEigen3Q7(const Matrix3& covariance);

// sqrt(a^2 + b^2) with `fraction_bits` (2 ... 16). Good while the raw squares sum to less than 2^63
// and to much more than 2^fraction_bits. Where they vanish it is the larger magnitude, but never 0.
int64_t FbHypot64(int64_t a, int64_t b, int fraction_bits);

}  // namespace vxcam::beauty
