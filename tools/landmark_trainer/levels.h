// The training of each level, on what the levels before it leave to do.
#pragma once

#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {

void TrainLevel1(const Studio& studio, Model& model);
void TrainLevel2(const Studio& studio, Model& model);
void TrainLevel3(const Studio& studio, Model& model);
void TrainLevel4(const Studio& studio, Model& model);

}  // namespace vxcam::face::landmarks::training
