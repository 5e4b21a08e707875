// Newton steps on one response table at a time.
#include "tools/face_trainer/booster.h"

#include <cmath>

namespace vxcam::face::training {
namespace {

// The penalties, in units of one sample's weight: on an entry's size, and on its difference from
// the entries of similar bins.
constexpr float kSizePenalty = 10;
constexpr float kRectangleRoughnessPenalty = 1000;
constexpr float kCensusRoughnessPenalty = 20;

constexpr int kSolverSweeps = 60;
constexpr float kLargestStep = 1;
constexpr float kLargestLogOdds = 60;  // keeps the odds finite

// The log likelihood's slope and curvature in one table entry.
struct Derivatives {
  float slope = 0;
  float curvature = 0;
};

// Rectangle bins are like the next ones; census codes are like those that differ in one bit.
std::pair<float, int> SumOfSimilar(const std::vector<float>& table, int bin, bool census) {
  float sum = 0;
  if (census) {
    for (int bit = 0; bit < 8; ++bit) sum += table[bin ^ 1 << bit];
    return {sum, 8};
  }
  const bool first = bin == 0, last = bin + 1 == std::ssize(table);
  return {(first ? 0 : table[bin - 1]) + (last ? 0 : table[bin + 1]), !first + !last};
}

// Maximises the penalised quadratic model around `table`, by Gauss-Seidel.
std::vector<float> NewtonStep(const std::vector<float>& table,
                              std::span<const Derivatives> derivatives, bool census) {
  const float roughness = census ? kCensusRoughnessPenalty : kRectangleRoughnessPenalty;
  std::vector<float> next = table;
  for (int sweep = 0; sweep < kSolverSweeps; ++sweep) {
    for (int bin = 0; bin < std::ssize(table); ++bin) {
      const auto [slope, curvature] = derivatives[bin];
      const auto [sum, count] = SumOfSimilar(next, bin, census);
      const float best = (slope + curvature * table[bin] + roughness * sum) /
                         (curvature + kSizePenalty + roughness * count);
      next[bin] = std::clamp(best, table[bin] - kLargestStep, table[bin] + kLargestStep);
    }
  }
  return next;
}

}  // namespace

Booster::Booster(std::vector<Sample> positives)
    : samples_(std::move(positives)), positive_count_(samples_.size()), odds_(positive_count_, 1) {}

void Booster::AddNegatives(std::vector<Sample> negatives) {
  for (Sample& sample : negatives) {
    float log_odds = bias_;
    for (Learner& learner : learners_)
      log_odds += learner.log_odds[learner.bins.emplace_back(sample.Bin(learner.feature))];
    odds_.push_back(std::exp(std::min(log_odds, kLargestLogOdds)));
    samples_.push_back(std::move(sample));
  }
  FitBias();
}

void Booster::AddLearner(FdFeature feature) {
  Learner& learner = learners_.emplace_back(feature, std::vector<float>(BinCount(feature.type)));
  for (const Sample& sample : samples_) learner.bins.push_back(sample.Bin(feature));
  Fit(learner);
}

void Booster::Refit() {
  for (Learner& learner : learners_) Fit(learner);
  FitBias();
}

void Booster::Fit(Learner& learner) {
  std::array<Derivatives, 256> derivatives{};
  for (size_t i = 0; i < samples_.size(); ++i) {
    const float negative = 1 / (1 + odds_[i]);
    Derivatives& entry = derivatives[learner.bins[i]];
    entry.slope += i < positive_count_ ? negative : negative - 1;
    entry.curvature += negative * (1 - negative);
  }
  const std::vector<float> log_odds =
      NewtonStep(learner.log_odds, derivatives, IsCensus(learner.feature.type));
  std::array<float, 256> factors;
  for (size_t bin = 0; bin < log_odds.size(); ++bin)
    factors[bin] = std::exp(log_odds[bin] - learner.log_odds[bin]);
  for (size_t i = 0; i < samples_.size(); ++i) odds_[i] *= factors[learner.bins[i]];
  learner.log_odds = log_odds;
}

// Balances the errors on the two classes.
void Booster::FitBias() {
  for (int round = 0; round < 4; ++round) {
    std::array<double, 2> errors = {1, 1};
    for (size_t i = 0; i < samples_.size(); ++i) errors[i < positive_count_] += Error(i);
    const float factor = float(std::sqrt(errors[1] / errors[0]));
    bias_ += std::log(factor);
    for (float& odds : odds_) odds *= factor;
  }
}

}  // namespace vxcam::face::training
