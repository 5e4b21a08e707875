// Plain dense algorithms. Their sums have a fixed order, whatever the threads do.
#include "tools/landmark_trainer/least_squares.h"

#include <algorithm>

#include "tools/dataset/random.h"

namespace vxcam::face::landmarks::training {
namespace {

// Adds the products of column `i` with columns 0 ... i, over rows `first` ... `end` - 1.
void AddProducts(const Observations& observations, size_t first, size_t end, size_t i,
                 std::span<double> totals) {
  // Taking eight rows at a time loads and stores each sum once per eight products.
  constexpr size_t kAtOnce = 8;
  const size_t stride = observations.columns;
  // Sums in float for speed, but only over one batch. The totals are double, so rounding does not
  // build up over all the rows.
  std::vector<float> storage(i + 1);
  float* __restrict sums = storage.data();
  for (; first + kAtOnce <= end; first += kAtOnce) {
    const float* rows = observations[first].data();
    for (size_t j = 0; j <= i; ++j) {
      float sum = sums[j];
      for (size_t k = 0; k < kAtOnce; ++k) sum += rows[k * stride + i] * rows[k * stride + j];
      sums[j] = sum;
    }
  }
  // The rows left over when the batch is not a multiple of eight.
  for (; first < end; ++first) {
    for (size_t j = 0; j <= i; ++j) sums[j] += observations[first][i] * observations[first][j];
  }
  for (size_t j = 0; j <= i; ++j) totals[j] += sums[j];
}

Vector Product(const Matrix& matrix, const Vector& vector) {
  Vector product(matrix.rows);
  for (size_t i = 0; i < matrix.rows; ++i) product[i] = Dot(vector, matrix[i]);
  return product;
}

// What is left of `vector` at right angles to `axes`, at length 1.
Vector Orthonormal(Vector vector, const std::vector<Axis>& axes) {
  // Each projection is taken from what the earlier ones left, which loses less to rounding than
  // taking them all from the first vector.
  for (const Axis& axis : axes) {
    const double along = Dot(axis.direction, vector);
    for (size_t i = 0; i < vector.size(); ++i) vector[i] -= along * axis.direction[i];
  }
  const double length = std::sqrt(Dot(vector, vector));
  for (double& value : vector) value /= length;
  return vector;
}

}  // namespace

Matrix SecondMoments(const Observations& observations) {
  const size_t size = observations.columns;
  // A multiple of 8, so that only the last batch can have leftover rows. 1000 columns give 131,
  // cut to 128; 100 columns give 1304, capped at 512.
  const size_t batch = std::min<size_t>(131072 / size / 8 * 8, 512);  // stays in the cache
  Matrix moments(size, size);
  for (size_t first = 0; first < observations.rows; first += batch) {
    const size_t end = std::min(first + batch, observations.rows);
    // Each call adds to row i alone, so the threads share no totals, and the batches follow one
    // another in a fixed order.
    const auto add = [&](size_t i) { AddProducts(observations, first, end, i, moments[i]); };
    if (size > 500) {
      ForEach(size, add);
    } else {
      for (size_t i = 0; i < size; ++i) add(i);
    }
  }
  // Only the lower triangle was summed. It is divided by the row count here and mirrored, so
  // callers can read a whole row.
  for (size_t i = 0; i < size; ++i) {
    for (size_t j = 0; j <= i; ++j) moments[j][i] = moments[i][j] /= observations.rows;
  }
  return moments;
}

Vector Centre(Observations& observations) {
  Vector mean(observations.columns);
  for (size_t row = 0; row < observations.rows; ++row) {
    for (size_t j = 0; j < mean.size(); ++j)
      mean[j] += double(observations[row][j]) / observations.rows;
  }
  for (size_t row = 0; row < observations.rows; ++row) {
    for (size_t j = 0; j < mean.size(); ++j) observations[row][j] -= mean[j];
  }
  return mean;
}

// Factors the moments with penalty * mean_square added to the diagonal. Mean squares of 4 and 2
// with a penalty of 0.1 add 0.3 to both. Row i needs the finished rows above it, and Dot stops at
// the length of its first argument.
Ridge::Ridge(const Matrix& moments, size_t features, double penalty) : factor_(features, features) {
  double mean_square = 0;
  for (size_t i = 0; i < features; ++i) mean_square += moments[i][i] / features;
  for (size_t i = 0; i < features; ++i) {
    const std::span row = factor_[i];
    for (size_t j = 0; j < i; ++j)
      row[j] = (moments[i][j] - Dot(row.first(j), factor_[j])) / factor_[j][j];
    row[i] = std::sqrt(moments[i][i] + penalty * mean_square - Dot(row.first(i), row));
  }
}

// Solves with the factor and then with its transpose. Only the first entries of the products are
// read, one for each feature, so a longer row of the moments will do.
Vector Ridge::Solve(std::span<const double> products) const {
  Vector weights(factor_.rows);
  for (size_t i = 0; i < weights.size(); ++i)
    weights[i] = (products[i] - Dot(factor_[i].first(i), weights)) / factor_[i][i];
  // Row i of the factor is column i of its transpose, so a finished weight is taken off all the
  // earlier ones at once.
  for (size_t i = weights.size(); i-- > 0;) {
    weights[i] /= factor_[i][i];
    for (size_t j = 0; j < i; ++j) weights[j] -= factor_[i][j] * weights[i];
  }
  return weights;
}

// Power iteration, each axis kept at right angles to those before it.
std::vector<Axis> PrincipalAxes(const Matrix& moments, int count) {
  const int iterations = moments.rows > 500 ? 40 : 400;
  // The fixed seed gives the same axes on every run.
  dataset::Random random(1);
  std::vector<Axis> axes;
  while (std::ssize(axes) < count) {
    Vector direction(moments.rows);
    for (double& value : direction) value = random.Within(1);
    // The earlier axes are removed in every iteration, as rounding would otherwise let the
    // stronger ones grow back.
    for (int i = 0; i < iterations; ++i) direction = Orthonormal(Product(moments, direction), axes);
    // The root of the mean squared projection on the axis, which is a standard deviation only if
    // the observations were centred.
    axes.push_back({direction, std::sqrt(Dot(direction, Product(moments, direction)))});
  }
  return axes;
}

}  // namespace vxcam::face::landmarks::training
