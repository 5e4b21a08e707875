// Trains one model: boosting, with hard negatives mined between the rounds.
#pragma once

#include "tools/face_trainer/calibration.h"
#include "tools/face_trainer/photographs.h"
#include "tools/face_trainer/recipe.h"

namespace vxcam::face::training {

struct TrainedModel {
  Tables tables;
  std::vector<Cascade> cascades;  // one, or the primary and the alternate
};

// Runs on the calling thread; the same recipe and photographs give the same model.
TrainedModel Train(const Recipe& recipe, const Photographs& photographs);

}  // namespace vxcam::face::training
