// One straight-line evaluator for each feature type in each orientation.
#pragma once

#include <utility>

#include "engines/face/detector/cascade/feature_grid.h"

namespace vxcam::face {

// One bit per cell, first cell highest: set when the cell is brighter than the mean of the eight.
template <int kLeftOut, bool kNegated>
inline int CensusCode(const CellGrid<kLeftOut, kNegated>& grid) {
  const uint32_t total = grid.Sum(0, 0, 3, 3) - grid.Sum(kLeftOut % 3, kLeftOut / 3);
  uint32_t code = 0;
#pragma GCC unroll 9
  for (int cell = 0; cell < 9; ++cell) {
    if (cell != kLeftOut) code = 2 * code + ((total - 8 * grid.Sum(cell % 3, cell / 3)) >> 31);
  }
  return int(code);
}

template <FdOrientation kOrientation, int kLeftOut>
inline int CensusBin(const FdWindow& window, const FdFeature& feature) {
  return CensusCode(FeatureGrid<kOrientation, kLeftOut>(window, feature));
}

// A rectangle feature's difference, freed of the window's contrast and scale; bin 32 begins at
// zero.
inline int BinOfDifference(int32_t difference, int normaliser, int shift, int multiplier) {
  const int32_t contrast_q20 = WrapMul(WrapMul(normaliser, difference) >> shift, multiplier);
  return std::clamp((contrast_q20 >> 15) + 32, 0, 63);
}

template <FdOrientation kOrientation, int kType>
inline int FeatureBin(const FdWindow& window, const FdFeature& feature) {
  if constexpr (IsCensus(kType))
    return CensusBin<kOrientation, kType>(window, feature);
  else
    return BinOfDifference(FeatureGrid<kOrientation, kType>(window, feature).Difference(),
                           window.normaliser, feature.shift, window.multiplier);
}

// Picks the evaluator by bisection. A model asks for the same types in the same order on every
// window, so these branches are predicted, and the evaluators can be inlined.
template <FdOrientation kOrientation, int kFirst = 0, int kEnd = kFeatureTypeCount>
inline int AnyFeatureBin(const FdWindow& window, const FdFeature& feature) {
  constexpr int kMiddle = (kFirst + kEnd + 1) / 2;
  if constexpr (kFirst + 1 == kEnd)
    return FeatureBin<kOrientation, kFirst>(window, feature);
  else
    return feature.type < kMiddle ? AnyFeatureBin<kOrientation, kFirst, kMiddle>(window, feature)
                                  : AnyFeatureBin<kOrientation, kMiddle, kEnd>(window, feature);
}

template <FdOrientation kOrientation, int... kTypes>
constexpr auto KernelGroup(auto pick, std::integer_sequence<int, kTypes...>) {
  return std::array{pick.template operator()<kOrientation, kTypes>()...};
}

template <int... kOrientations>
constexpr auto KernelGroups(auto pick, std::integer_sequence<int, kOrientations...>) {
  constexpr auto kTypes = std::make_integer_sequence<int, kFeatureTypeCount>();
  return std::array{KernelGroup<FdOrientation(kOrientations)>(pick, kTypes)...};
}

// What `pick<orientation, type>()` returns, by orientation and feature type.
constexpr auto KernelTable(auto pick) {
  return KernelGroups(pick, std::make_integer_sequence<int, kOrientationCount>());
}

}  // namespace vxcam::face
