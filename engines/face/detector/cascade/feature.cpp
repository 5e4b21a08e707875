// The table of all evaluators.
#include "engines/face/detector/cascade/feature.h"

#include <utility>

#include "engines/face/detector/cascade/feature_bin.h"

namespace vxcam::face {
namespace {

template <FdOrientation kOrientation, int... kTypes>
constexpr FdKernelGroup Group(std::integer_sequence<int, kTypes...>) {
  return {FeatureBin<kOrientation, kTypes>...};
}

template <int... kOrientations>
constexpr auto Groups(std::integer_sequence<int, kOrientations...>) {
  return std::array{
      Group<FdOrientation(kOrientations)>(std::make_integer_sequence<int, kFeatureTypeCount>())...};
}

}  // namespace

constinit const std::array<FdKernelGroup, kOrientationCount> kKernelGroups =
    Groups(std::make_integer_sequence<int, kOrientationCount>());

}  // namespace vxcam::face
