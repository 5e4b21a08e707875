// Boosting the refiners, and choosing how far each may look.
#pragma once

#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {

// `fit` runs the whole level, reading `refiners` as they stand.
void TrainRefiners(const Samples& samples, Refiners& refiners, const Fit& fit);

}  // namespace vxcam::face::landmarks::training
