// A level's tables as the text that the library compiles in.
#pragma once

#include <string>

#include "engines/face/landmarks/model.h"

namespace vxcam::face::landmarks::training {

std::string LevelSource(const Model& model, int level);

}  // namespace vxcam::face::landmarks::training
