// One straight-line evaluator for each feature type in each orientation.
#include "engines/face/detector/cascade/feature.h"

#include <utility>

#include "engines/face/detector/cascade/feature_grid.h"

namespace vxcam::face {
namespace {

// One bit per cell, first cell highest: set when the cell is brighter than the mean of the eight.
template <FdOrientation kOrientation, int kLeftOut>
int CensusBin(const FdWindow& window, const FdFeature& feature) {
  const FeatureGrid<kOrientation, kLeftOut> grid(window, feature);
  const uint32_t total = grid.Sum(0, 0, 3, 3) - grid.Sum(kLeftOut % 3, kLeftOut / 3);
  uint32_t code = 0;
#pragma GCC unroll 9
  for (int cell = 0; cell < 9; ++cell) {
    if (cell != kLeftOut) code = 2 * code + ((total - 8 * grid.Sum(cell % 3, cell / 3)) >> 31);
  }
  return int(code);
}

// The difference, freed of the window's contrast and scale; bin 32 begins at zero.
template <FdOrientation kOrientation, int kType>
int RectangleBin(const FdWindow& window, const FdFeature& feature) {
  const int32_t difference = FeatureGrid<kOrientation, kType>(window, feature).Difference();
  const int32_t contrast_q20 =
      WrapMul(WrapMul(window.normaliser, difference) >> feature.shift, window.multiplier);
  return std::clamp((contrast_q20 >> 15) + 32, 0, 63);
}

template <FdOrientation kOrientation, int kType>
constexpr FdFeatureEvaluator Evaluator() {
  if constexpr (IsCensus(kType))
    return CensusBin<kOrientation, kType>;
  else
    return RectangleBin<kOrientation, kType>;
}

template <FdOrientation kOrientation, int... kTypes>
constexpr FdKernelGroup Group(std::integer_sequence<int, kTypes...>) {
  return {Evaluator<kOrientation, kTypes>()...};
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
