// Writes a trained model as the C++ text that the library compiles in.
#pragma once

#include <string>

#include "tools/face_trainer/training.h"

namespace vxcam::face::training {

std::string ModelSource(const Recipe& recipe, const TrainedModel& model);

}  // namespace vxcam::face::training
