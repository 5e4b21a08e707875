// Retunes the output's filters for the noise of a burst, unless Tuning::skipNoiseModel is set.
#pragma once

#include <span>

#include "engines/superphoto/core/tuning.h"

namespace vxcam::superphoto {

// Denoises more and sharpens less above a noise level of 9, and the other way round below it.
// Filters that are off stay off.
void vdAdjustForNoiseLevel(Tuning& tuning);

// By the ISO, or by the one that the merge's residual suggests. Returns what the chroma denoising
// has gained.
float vdTuneFromResidualNoise(Tuning& tuning, float zoom, float luma_residual);

// 100 ... 2000.
int vdResidualToIso(float residual);

// Straight lines between the values at rising knots, level beyond the ends.
template <typename Value>
float vdInterpolateTable(std::span<const int> knots, const Value* values, int x) {
  if (x <= knots.front()) return float(values[0]);
  if (x >= knots.back()) return float(values[knots.size() - 1]);
  size_t i = 1;
  while (knots[i] < x) ++i;
  const float ahead = float(double(knots[i]) - x), behind = float(double(x) - knots[i - 1]);
  const float t = ahead / (ahead + behind);
  return t * float(values[i - 1]) + (1 - t) * float(values[i]);
}

}  // namespace vxcam::superphoto
