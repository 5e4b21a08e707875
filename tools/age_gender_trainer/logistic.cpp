// The long sums are taken in 16-bit integers, which is fast and does not depend on their order.
#include "tools/age_gender_trainer/logistic.h"

#include <cmath>
#include <numeric>

#include "engines/common/numeric.h"
#include "tools/dataset/parallel.h"

namespace vxcam::face::age_gender::training {
namespace {

// A block's products of two values up to kPeak sum within 32 bits.
constexpr size_t kBlock = 512;
// 512 * 2040 * 2040 is 2130739200, just below the limit of 2147483647. It is also 8 * 255, so
// kPeak / 255 divides evenly.
constexpr int kPeak = 2040;

template <typename T>
int32_t Dot(const T* a, const int16_t* b, size_t count) {
  int32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += int16_t(a[i]) * b[i];
  return sum;
}

// The lower triangle of the sum over the samples of curvature * value_i * value_j.
std::vector<std::vector<double>> Hessian(std::span<const Term> terms,
                                         std::span<const float> curvatures) {
  // Scales the largest curvature so that its root times a value of 255 comes to kPeak. Each column
  // carries the root, so the product of two carries the whole curvature, times the square of the
  // gain, which is divided out at the end.
  const float gain = kPeak / 255 / std::sqrt(std::ranges::max(curvatures));
  const size_t size = terms.size(), samples = curvatures.size();
  std::vector parts(dataset::kThreads, std::vector<int64_t>(size * size));
  dataset::ParallelFor(parts.size(), [&](size_t part) {
    std::vector<std::array<int16_t, kBlock>> columns(size);
    // Each part takes every kThreads-th block and adds to its own sums, so no lock is needed.
    for (size_t first = part * kBlock; first < samples; first += parts.size() * kBlock) {
      const size_t count = std::min(kBlock, samples - first);
      float roots[kBlock];
      for (size_t k = 0; k < count; ++k) roots[k] = gain * std::sqrt(curvatures[first + k]);
      for (size_t i = 0; i < size; ++i) {
        const uint8_t* values = &terms[i].values[first];
        // Clears the tail of a short last block, since Dot runs over all of kBlock.
        columns[i] = {};
        for (size_t k = 0; k < count; ++k) columns[i][k] = int16_t(roots[k] * values[k] + 0.5f);
        for (size_t j = 0; j <= i; ++j)
          parts[part][i * size + j] += Dot(columns[i].data(), columns[j].data(), kBlock);
      }
    }
  });
  // The extra row and column are for the right-hand side, which NewtonStep fills in.
  std::vector rows(size + 1, std::vector<double>(size + 1));
  for (size_t i = 0; i < size; ++i) {
    for (size_t j = 0; j <= i; ++j) {
      int64_t sum = 0;
      for (const auto& part : parts) sum += part[i * size + j];
      rows[i][j] = rows[j][i] = sum / Square(double{gain} * kOneQ8);
    }
  }
  return rows;
}

}  // namespace

// Needs at least one term, whose column gives the number of samples.
std::vector<float> LogOdds(std::span<const Term> terms, double intercept) {
  std::vector<float> odds(terms[0].values.size(), float(intercept));
  for (const Term& term : terms) {
    const float slope = float(term.coefficient / kOneQ8);
    for (size_t i = 0; i < odds.size(); ++i) odds[i] += slope * term.values[i];
  }
  return odds;
}

LocalLoss::LocalLoss(std::span<const Lesson> lessons, std::span<const Term> terms,
                     double intercept) {
  const std::vector<float> odds = LogOdds(terms, intercept);
  float largest = 0;
  for (size_t i = 0; i < lessons.size(); ++i) {
    const float probability = 1 / (1 + std::exp(-odds[i]));
    // At log-odds 0 a target of 1 leaves a residual of half the weight and a curvature of a
    // quarter of it.
    residuals_.push_back(lessons[i].weight * (lessons[i].target - probability));
    curvatures_.push_back(lessons[i].weight * probability * (1 - probability));
    largest = std::max(largest, std::abs(residuals_.back()));
  }
  // Without the mean, a column that hardly varies has hardly any pull. Taking it off can at most
  // double a residual, to 4080, which still fits 16 bits, as do a block's products with bytes in
  // 32.
  const double mean = std::accumulate(residuals_.begin(), residuals_.end(), 0.0) / lessons.size();
  for (const float residual : residuals_)
    coarse_residuals_.push_back(int16_t(std::lround((residual - mean) * kPeak / largest)));
}

double LocalLoss::Pull(std::span<const uint8_t> values) const {
  int64_t sum = 0;
  for (size_t first = 0; first < values.size(); first += kBlock)
    sum += Dot(&values[first], &coarse_residuals_[first], std::min(kBlock, values.size() - first));
  return double(sum);
}

// Solves for the new coefficients themselves, not for their change: the right-hand side is the
// gradient plus the Hessian times the present coefficients.
StepwiseFit LocalLoss::NewtonStep(std::span<const Term> terms) const {
  std::vector<std::vector<double>> rows = Hessian(terms, curvatures_);
  dataset::ParallelFor(terms.size(), [&](size_t i) {
    double target =
        std::inner_product(residuals_.begin(), residuals_.end(), terms[i].values.begin(), 0.0) /
        kOneQ8;
    for (size_t j = 0; j < terms.size(); ++j) target += rows[i][j] * terms[j].coefficient;
    rows[i].back() = rows.back()[i] = target;
    // Added only after the row has served for the target. Otherwise the penalty would pull towards
    // the present coefficient instead of towards 0.
    rows[i][i] += terms[i].penalty;
  });
  return StepwiseFit(std::move(rows));
}

}  // namespace vxcam::face::age_gender::training
