// Chooses the features that correct a model's errors best.
#pragma once

#include "tools/dataset/random.h"
#include "tools/face_trainer/booster.h"

namespace vxcam::face::training {

class FeatureSearch {
 public:
  FeatureSearch(int window_size, uint64_t seed) : window_size_(window_size), random_(seed) {}

  // Adds `count` learners of one kind. The candidates are evaluated once, on a draw of the samples
  // that favours those in error; each choice is then one histogram per candidate.
  void Grow(Booster& booster, int count, bool census);

 private:
  std::vector<FdFeature> CensusCandidates() const;
  std::vector<FdFeature> RectangleCandidates(const Booster& booster);
  FdFeature RandomRectangle();
  FdFeature Vary(FdFeature feature);

  int window_size_;
  dataset::Random random_;
  std::vector<FdFeature> promising_;  // the runners-up of the last call
};

}  // namespace vxcam::face::training
