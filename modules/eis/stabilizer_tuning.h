// The gyro stabiliser's video size and tuning file, by device and stream.
#pragma once

#include <optional>

#include "modules/eis/engine.h"

namespace vxcam {

struct StabilizerTuning {
  char file[80];
  // The size of a result that lies in a larger frame's rows and is to be closed up.
  std::optional<VideoSize> closed_up;
};

// Nothing, after logging why, for an unknown device or video size.
std::optional<StabilizerTuning> ChooseStabilizerTuning(const char* device,
                                                       const eis_prepare_t& stream);

}  // namespace vxcam
