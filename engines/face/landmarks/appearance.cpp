// The linear appearance model of the coarsest level.
#include "engines/face/landmarks/appearance.h"

#include <cstdlib>

namespace vxcam::face::landmarks {

Appearance DescribeShape(ConstPlane patch, const CoarseShape& shape) {
  Appearance appearance;
  for (int i = 0; i < kCoarsePointCount; ++i) {
    appearance[i] = DescribePoint(
        patch, shape[i], kCoarseJaw.Contains(i) ? FfdPatchDescriptorB : FfdPatchDescriptorA);
  }
  return appearance;
}

AppearanceResidual FfdReconstructAppearance(const Appearance& appearance,
                                            const AppearanceModel& model) {
  int32_t centred[kAppearanceSize];
  for (int i = 0, k = 0; i < kCoarsePointCount; ++i) {
    for (const uint16_t value : appearance[i]) centred[k] = value - model.mean[k], ++k;
  }

  int32_t coefficients[kAppearanceVectors];
  for (int j = 0; j < kAppearanceVectors; ++j) {
    int64_t sum = 0;
    for (int k = 0; k < kAppearanceSize; ++k) sum += centred[k] * model.basis[j][k];
    coefficients[j] = int32_t(RoundShiftAway(sum, 16));
  }

  AppearanceResidual residual;
  for (int k = 0; k < kAppearanceSize; ++k) {
    int64_t explained = 0;
    for (int j = 0; j < kAppearanceVectors; ++j)
      explained += int64_t{coefficients[j]} * model.basis[j][k];
    residual[k] = int16_t(centred[k] - RoundShiftAway(explained, 16));
  }
  return residual;
}

int32_t AppearanceError(const AppearanceResidual& residual) {
  int32_t sum = 0;
  for (const int16_t value : residual) sum += std::abs(value);
  return sum >> 11;
}

}  // namespace vxcam::face::landmarks
