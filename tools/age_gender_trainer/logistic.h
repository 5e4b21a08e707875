// Weighted logistic regression on columns of bytes, one Newton step at a time.
#pragma once

#include <cstdint>
#include <span>

#include "tools/age_gender_trainer/stepwise.h"

namespace vxcam::face::age_gender::training {

// What one sample should teach.
struct Lesson {
  float target;  // the probability of yes
  float weight;
};

// Adds coefficient * value / 256 to each sample's log-odds.
struct Term {
  std::span<const uint8_t> values;
  double penalty;  // on half the square of the coefficient, against the mean loss
  double coefficient = 0;
};

// The loss around the present coefficients, to second order.
class LocalLoss {
 public:
  LocalLoss(std::span<const Lesson> lessons, std::span<const Term> terms, double intercept);

  // For each sample, weight * (target - probability) and weight * variance.
  std::span<const float> residuals() const { return residuals_; }
  std::span<const float> curvatures() const { return curvatures_; }

  // How far the residuals go along with a column, in a unit of its own.
  double Pull(std::span<const uint8_t> values) const;

  // The fit whose coefficients are the next ones. `terms` are the present ones, and any others
  // with a coefficient of 0.
  StepwiseFit NewtonStep(std::span<const Term> terms) const;

 private:
  std::vector<float> residuals_;
  std::vector<float> curvatures_;
  std::vector<int16_t> coarse_residuals_;  // less their mean
};

std::vector<float> LogOdds(std::span<const Term> terms, double intercept);

}  // namespace vxcam::face::age_gender::training
