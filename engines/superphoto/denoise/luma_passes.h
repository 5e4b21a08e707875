// The passes of the luma denoiser. Each works on a band of grid rows, and weighs every sample
// against the unfiltered picture, the guide. Spacings are even, in pixels.
#pragma once

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/luma_mean.h"

namespace vxcam::superphoto {

// Filters each grid point from five samples drawn at random, 1/2 to 3/2 spacings away.
struct LumaSamplePass {
  ConstPlane guide;
  ConstGrid source;
  bool grid_input;  // false when the source lies within a picture, whose other pixels serve too
  Grid destination;
  int spacing;
  LumaWeights weights;
};

void vdDenoiseLumaSamplePass(const LumaSamplePass& pass, Range rows);

// Filters the four pixels of each cell from the cross of grid points around it.
struct LumaFinalPass {
  ConstPlane guide;
  ConstGrid source;
  Plane destination;  // may be the guide
  int spacing;
  LumaWeights weights;
  int own_weight;  // of the unfiltered pixel, from OwnWeight
  ConstPlane mask;
  float detail;
};

enum class OwnWeightCurve { kSteep, kGentle };

// For a strength of 0 ... 10. The steep curve starts at kUnfiltered.
inline constexpr int kUnfiltered = -1;
int OwnWeight(OwnWeightCurve curve, float strength);

// Anything else, NaN included, is brought into 0 ... 10.
constexpr float LimitStrength(float strength) {
  return strength > 0 ? std::min(strength, 10.f) : 0;
}

// The value at a strength of 0 ... 10 on the line through one value for each whole level.
constexpr float AtStrength(const std::array<float, 11>& levels, float strength) {
  const int level = SaturateCast(strength);
  const float fraction = strength - float(level);
  return (1 - fraction) * levels[level] + fraction * levels[std::min(level + 1, 10)];
}

void vdDenoiseLumaFinalPass(const LumaFinalPass& pass, Range rows);

// Ignores the mask, and raises the result to the power 1.1 - 0.002 * detail.
void vdDenoiseLumaFinalPassGamma(const LumaFinalPass& pass, Range rows);

// With a mask it adds the guide's fine detail, and then cannot work in place.
void vdDenoiseLumaFinalPassDetail(const LumaFinalPass& pass, Range rows);

}  // namespace vxcam::superphoto
