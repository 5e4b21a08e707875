// The training of each level, on what the levels before it leave to do, from starts drawn as
// `starts` says.
#pragma once

#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {

// With the mouth given, the coarse level starts as `starts` says; without it, from the detected
// share alone.
void TrainLevel1(const Studio& studio, const Starts& starts, Model& model);
void TrainLevel2(const Studio& studio, const Starts& starts, Model& model);
void TrainLevel3(const Studio& studio, const Starts& starts, Model& model);
void TrainLevel4(const Studio& studio, const Starts& starts, Model& model);

}  // namespace vxcam::face::landmarks::training
