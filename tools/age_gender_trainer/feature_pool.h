// The rectangle features that training may choose from, measured on every sample.
#pragma once

#include <memory>

#include "engines/face/age_gender/model.h"
#include "tools/age_gender_trainer/samples.h"

namespace vxcam::face::age_gender::training {

struct Candidate {
  int scale;
  FbRect rect;
  int label;
};

class FeaturePool {
 public:
  explicit FeaturePool(std::span<const Sample> samples);

  // By scale, then label, then place: neighbours in the list are alike.
  const std::vector<Candidate>& candidates() const { return candidates_; }
  // Q8, rounded; one for each sample.
  std::span<const uint8_t> shares(size_t candidate) const {
    return {&shares_[candidate * sample_count_], sample_count_};
  }

 private:
  void Measure(std::span<const Sample> batch, size_t first_sample);

  size_t sample_count_;
  std::vector<Candidate> candidates_;
  std::unique_ptr<uint8_t[]> shares_;
};

}  // namespace vxcam::face::age_gender::training
