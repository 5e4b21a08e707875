// Draws the positive and negative windows of one recipe.
#pragma once

#include <optional>

#include "engines/face/detector/cascade/cascade.h"
#include "tools/face_trainer/recipe.h"
#include "tools/face_trainer/sample.h"
#include "tools/face_trainer/scene.h"

namespace vxcam::face::training {

struct Mined {
  std::vector<Sample> samples;
  int64_t windows = 0;  // looked at
};

// Samples come at fractional scales and in all eight orientations, so that a model learns the
// evaluators' rounding.
class Sampler {
 public:
  Sampler(const Photographs& photographs, const Recipe& recipe, uint64_t seed);

  std::vector<Sample> Positives(int count);

  // Windows without a subject that `model` lets through (any, for null): about `count`, or as many
  // as `window_limit` windows hold.
  Mined Negatives(const FdCascadeModel* model, int count, int64_t window_limit);

 private:
  std::optional<Sample> TryPositive();
  void MineFaceFreeScene(const FdCascadeModel* model, Mined& mined);
  void MineFaceScene(const FdCascadeModel* model, Mined& mined);

  dataset::TurnedSquare PickSubject(const FacePhotograph& face);
  bool IsNearSubject(const FacePhotograph& face, dataset::Point point, float reach) const;
  int PickScale(Range<float> side);
  int PickSubjectScale();
  dataset::Sampling PickSampling();
  const GrayImage& PickFaceFree();

  const Photographs& photographs_;
  const Recipe& recipe_;
  std::vector<const FacePhotograph*> faces_in_view_;
  dataset::Random random_;
};

}  // namespace vxcam::face::training
