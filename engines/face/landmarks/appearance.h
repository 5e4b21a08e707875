// The descriptors of a whole coarse shape, and how far they are from those of a well-placed one.
#pragma once

#include "engines/face/landmarks/descriptor.h"

namespace vxcam::face::landmarks {

inline constexpr int kAppearanceSize = kCoarsePointCount * kDescriptorSize;
inline constexpr int kAppearanceVectors = 6;

using Appearance = std::array<Descriptor, kCoarsePointCount>;
using AppearanceResidual = std::array<int16_t, kAppearanceSize>;

struct AppearanceModel {
  uint16_t mean[kAppearanceSize];
  int16_t basis[kAppearanceVectors][kAppearanceSize];  // orthonormal, Q16
};

Appearance DescribeShape(ConstPlane patch, const CoarseShape& shape);

// What is left of the appearance after its reconstruction by the model is taken off.
AppearanceResidual FfdReconstructAppearance(const Appearance& appearance,
                                            const AppearanceModel& model);

// The residual's size: the lower, the better the fit.
int32_t AppearanceError(const AppearanceResidual& residual);

}  // namespace vxcam::face::landmarks
