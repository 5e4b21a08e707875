// Fits a sum of response tables to labelled samples, by penalised logistic regression.
#pragma once

#include <span>

#include "tools/face_trainer/sample.h"

namespace vxcam::face::training {

struct Learner {
  FdFeature feature;
  std::vector<float> log_odds;  // by bin
  std::vector<uint8_t> bins;    // by sample
};

class Booster {
 public:
  explicit Booster(std::vector<Sample> positives);

  void AddNegatives(std::vector<Sample> negatives);
  void AddLearner(FdFeature feature);

  // Fits every table again, given all the others. With so few learners allowed, this gains much
  // over leaving each as it was first fitted.
  void Refit();

  // The positives come first.
  std::span<const Sample> samples() const { return samples_; }
  size_t positive_count() const { return positive_count_; }
  std::span<const Learner> learners() const { return learners_; }

  // How wrong the model is about a sample, 0..1.
  float Error(size_t sample) const {
    return (sample < positive_count_ ? 1 : odds_[sample]) / (1 + odds_[sample]);
  }

 private:
  void Fit(Learner& learner);
  void FitBias();

  std::vector<Sample> samples_;
  size_t positive_count_;
  std::vector<float> odds_;  // of being a positive
  float bias_ = 0;
  std::vector<Learner> learners_;
};

}  // namespace vxcam::face::training
