// The strength and orientation of a face patch's gradients, at its own size and at half of it.
#pragma once

#include "engines/face/age_gender/face_patch.h"

namespace vxcam::face::age_gender {

inline constexpr int kLabelCount = 9;  // of 20 degrees each, by rising slope

// `side` x `side` cells, row by row.
struct OrientationMap {
  int side;
  uint16_t magnitudes[kPatchSide * kPatchSide];
  uint8_t labels[kPatchSide * kPatchSide];
};

inline constexpr int kScaleCount = 2;
using FaceMaps = std::array<OrientationMap, kScaleCount>;

// `patch` is a square of at most kPatchSide, and is taken to lie on black.
OrientationMap FaGradientOrientation(ConstPlane patch);

FaceMaps DescribePatch(const Patch& patch);

}  // namespace vxcam::face::age_gender
