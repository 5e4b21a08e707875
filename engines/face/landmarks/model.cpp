// Compiles the trained tables in.
#include "engines/face/landmarks/model.h"

// Each table is a flat list of numbers.
#pragma GCC diagnostic ignored "-Wmissing-braces"

namespace vxcam::face::landmarks {

constexpr Model kTrainedModel = {
#include "models/landmarks/level1.inc"
#include "models/landmarks/level2.inc"
#include "models/landmarks/level3.inc"
#include "models/landmarks/level4.inc"
};

}  // namespace vxcam::face::landmarks
