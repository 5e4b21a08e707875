// The linear algebra of the training: second moments, ridge regression and principal axes.
#pragma once

#include <span>
#include <vector>

#include "tools/dataset/parallel.h"

namespace vxcam::face::landmarks::training {

template <typename Body>
void ForEach(size_t count, Body body) {
  dataset::ParallelFor(count, body, /*threads=*/3);
}

using Vector = std::vector<double>;

template <typename T>
struct MatrixOf {
  MatrixOf(size_t row_count, size_t column_count)
      : rows(row_count), columns(column_count), values(rows * columns) {}

  std::span<T> operator[](size_t row) { return {&values[row * columns], columns}; }
  std::span<const T> operator[](size_t row) const { return {&values[row * columns], columns}; }

  size_t rows;
  size_t columns;
  std::vector<T> values;
};

using Observations = MatrixOf<float>;  // one to a row
using Matrix = MatrixOf<double>;

template <typename A, typename B>
double Dot(const A& a, const B& b) {
  double sum = 0;
  for (size_t i = 0; i < std::size(a); ++i) sum += a[i] * b[i];
  return sum;
}

// The mean product of each pair of columns.
Matrix SecondMoments(const Observations& observations);

// Returns the mean that it takes off each row.
Vector Centre(Observations& observations);

// Least squares on the first `features` columns of the observations behind `moments`. `penalty`
// is in units of a feature's mean square.
class Ridge {
 public:
  Ridge(const Matrix& moments, size_t features, double penalty);

  // The weights for a target, given its mean product with each feature: for a target that is a
  // later column, that row of the moments.
  Vector Solve(std::span<const double> products) const;

 private:
  Matrix factor_;  // Cholesky's, lower
};

struct Axis {
  Vector direction;  // of length 1
  double deviation;
};

// The `count` strongest, strongest first.
std::vector<Axis> PrincipalAxes(const Matrix& moments, int count);

}  // namespace vxcam::face::landmarks::training
