// Linear functions of one descriptor.
#include "tools/landmark_trainer/point_training.h"

#include "tools/landmark_trainer/least_squares.h"

namespace vxcam::face::landmarks::training {
namespace {

// As shares of one.
void WriteDescriptor(const Descriptor& descriptor, std::span<float> row) {
  // Fills the first kDescriptorSize values and leaves the rest of the row alone; TrainRegressor
  // keeps its targets there.
  for (int k = 0; k < kDescriptorSize; ++k) row[k] = descriptor[k] / float(kOneQ16);
}

// From pixels for a share of one, to Q10 pixels for a Q16 share after a shift by 10.
DescriptorWeights Quantise(const Vector& weights) {
  DescriptorWeights quantised;
  // A weight w turns a share s into w * s pixels, or 1024 * w * s in Q10. The share is 65536 * s
  // in Q16, and the shift divides by 1024, so the stored weight is 1024 * 1024 / 65536 = 16 times
  // w. Beyond about 2048 pixels for a share of one it saturates.
  for (int k = 0; k < kDescriptorSize; ++k) quantised[k] = RoundWeight(16 * weights[k]);
  return quantised;
}

// Scales the values to sum to one.
void Normalise(std::span<float> values) {
  float sum = 0;
  for (const float value : values) sum += value;
  for (float& value : values) value /= sum;
}

// For each example, a row for each position of the grid.
struct GridExamples {
  // Position j of example i is row i * positions + j of the descriptors, but column j of row i in
  // `wanted`.
  size_t positions;
  Observations descriptors;  // less their mean over the grid
  Observations wanted;       // the probability of each position, an example to a row
};

GridExamples DescribeGrids(std::span<const PointExample> examples, SearchGrid grid) {
  constexpr float kTolerance = 1.2f;  // pixels
  std::vector<Point> offsets;
  // With ranges of 4 and 1 and an x_step of 2, this gives 5 columns by 3 rows, 15 positions.
  for (int y = -grid.y_range; y <= grid.y_range; ++y) {
    for (int x = -grid.x_range; x <= grid.x_range; x += grid.x_step)
      offsets.push_back(Point{x, y} * kOneQ10);
  }
  const size_t count = offsets.size();
  GridExamples grids = {
      count, {examples.size() * count, kDescriptorSize}, {examples.size(), count}};
  for (size_t i = 0; i < examples.size(); ++i) {
    Observations own(count, kDescriptorSize);
    for (size_t j = 0; j < count; ++j) {
      const Point position = examples[i].start + offsets[j];
      WriteDescriptor(DescribePoint(examples[i].patch, position, FfdPatchDescriptorB), own[j]);
      const float distance = Length(InPixels(position - examples[i].truth));
      // At 1.2 pixels from the truth a position has e^-1, or 0.37, of the weight at the truth. The
      // cap of 60 keeps the exponential above zero in a float, so Normalise has a sum to divide by
      // even when the whole grid is far away.
      grids.wanted[i][j] = std::exp(-std::min(distance / kTolerance, 60.f));
    }
    Normalise(grids.wanted[i]);
    // Taking the same descriptor from every position shifts all responses equally, which a softmax
    // does not notice, and it lets the second moments serve as the curvature in TrainSearch.
    Centre(own);
    std::ranges::copy(own.values, grids.descriptors[i * count].begin());
  }
  return grids;
}

// The direction in which the responses' cross entropy falls.
Vector Descent(const GridExamples& grids, const Vector& weights) {
  Vector descent(kDescriptorSize);
  std::vector<float> found(grids.positions);
  for (size_t i = 0; i < grids.wanted.rows; ++i) {
    const auto descriptor = [&](size_t j) { return grids.descriptors[i * grids.positions + j]; };
    for (size_t j = 0; j < found.size(); ++j) found[j] = std::exp(-Dot(weights, descriptor(j)));
    Normalise(found);
    for (size_t j = 0; j < found.size(); ++j) {
      // A position with more probability than wanted adds its descriptor to the weights. That
      // raises its response and, through the minus sign in the exponential, lowers its
      // probability.
      const double excess = (found[j] - grids.wanted[i][j]) / grids.wanted.rows;
      for (int k = 0; k < kDescriptorSize; ++k) descent[k] += excess * descriptor(j)[k];
    }
  }
  return descent;
}

}  // namespace

PointRegressor TrainRegressor(const PointExamples& examples, DescriptorKernel kernel) {
  constexpr int kRounds = 4;
  constexpr double kPenalty = 0.003;
  constexpr double kSmallError = 0.7;  // pixels
  constexpr int kX = kDescriptorSize, kY = kX + 1;

  Observations plain(examples.size(), kY + 1);
  for (size_t i = 0; i < examples.size(); ++i) {
    WriteDescriptor(DescribePoint(examples[i].patch, examples[i].start, kernel), plain[i]);
    const dataset::Point error = InPixels(examples[i].start - examples[i].truth);
    // The target is start less truth, so a prediction has to be subtracted from the start to reach
    // the truth.
    plain[i][kX] = error.x, plain[i][kY] = error.y;
  }
  Vector x(kDescriptorSize), y(kDescriptorSize);
  for (int round = 0; round < kRounds; ++round) {
    // Starts from the plain rows each round, or the weights of earlier rounds would pile up.
    Observations weighted = plain;
    for (size_t i = 0; i < weighted.rows; ++i) {
      const std::span row = weighted[i];
      // Errors of 2.4 and 0 give hypot(2.4, 0, 0.7) = 2.5. The row is divided by the root of that,
      // so its squared error counts as 5.76 / 2.5 = 2.3, close to the distance itself. The
      // constant also keeps the divisor from zero. In the first round x and y are zero, and the
      // start's own error sets the weight.
      const double error = std::hypot(Dot(x, row) - row[kX], Dot(y, row) - row[kY], kSmallError);
      for (float& value : row) value *= float(1 / std::sqrt(error));
    }
    const Matrix moments = SecondMoments(weighted);
    const Ridge ridge(moments, kDescriptorSize, kPenalty);
    // Rows kX and kY of the moments hold the products of descriptor and target, so one
    // factorisation serves both axes.
    x = ridge.Solve(moments[kX]);
    y = ridge.Solve(moments[kY]);
  }
  return {Quantise(x), Quantise(y)};
}

PointRegressor Amplified(PointRegressor regressor, double gain) {
  // Works on the rounded weights and rounds again: 101 with a gain of 1.5 becomes 152. The
  // parameter is a copy, so the caller's regressor stays as it was.
  for (int16_t& weight : regressor.x) weight = RoundWeight(weight * gain);
  for (int16_t& weight : regressor.y) weight = RoundWeight(weight * gain);
  return regressor;
}

DescriptorWeights TrainSearch(const PointExamples& examples, SearchGrid grid) {
  constexpr size_t kMaxExamples = 8000;
  constexpr int kSteps = 12;
  const GridExamples grids =
      DescribeGrids(std::span(examples).last(std::min(examples.size(), kMaxExamples)), grid);
  // Newton's method, with the curvature that holds at the start.
  const Ridge curvature(SecondMoments(grids.descriptors), kDescriptorSize, 0.003);
  Vector weights(kDescriptorSize);
  for (int i = 0; i < kSteps; ++i) {
    const Vector step = curvature.Solve(Descent(grids, weights));
    // The curvature is not renewed as the weights move away from zero; a step goes 0.7 of the way
    // that it suggests.
    for (int k = 0; k < kDescriptorSize; ++k) weights[k] += 0.7 * step[k];
  }
  return Quantise(weights);
}

}  // namespace vxcam::face::landmarks::training
