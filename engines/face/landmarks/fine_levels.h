// Levels 2, 3 and 4: each moves the points one by one in a larger patch, then holds them to its
// models. The heap serves only the refiners, which are left out when it is exhausted.
#pragma once

#include "engines/face/landmarks/model.h"

namespace vxcam::face::landmarks {

// `previous` holds the last image's coefficients when tracking, else nothing.
void FfdFitLevel2(FbHeap* heap, const Level2Model& model, ConstPlane patch, Shape& points,
                  std::span<const int32_t> previous);
void FfdFitLevel3(FbHeap* heap, const Level3Model& model, ConstPlane patch, Shape& points);
void FfdFitLevel4(FbHeap* heap, const Level4Model& model, ConstPlane patch, Shape& points);

constexpr DescriptorKernel KernelOf(int point) {
  return kJaw.Contains(point) ? FfdPatchDescriptorB : FfdPatchDescriptorA;
}

// On levels 2 and 3 the jaw searches, but for the three points of the chin.
constexpr bool IsSearchPoint(int point) {
  return kJaw.Contains(point) && (point < 53 || point > 55);
}
inline constexpr SearchGrid kLevel2Grid = {4, 1, 1};
inline constexpr SearchGrid kLevel3Grid = {5, 1, 1};

constexpr bool MovesOnLevel4(int point) { return kEyes.Contains(point) || kLips.Contains(point); }

}  // namespace vxcam::face::landmarks
