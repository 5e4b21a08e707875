// The table of all evaluators.
#include "engines/face/detector/cascade/feature.h"

#include "engines/face/detector/cascade/feature_bin.h"

namespace vxcam::face {

constinit const std::array<FdKernelGroup, kOrientationCount> kKernelGroups = KernelTable(
    []<FdOrientation kOrientation, int kType>() { return &FeatureBin<kOrientation, kType>; });

}  // namespace vxcam::face
