// The grid of a plane: one point for each 2 x 2 cell, at its top left pixel.
#pragma once

#include <array>

#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// An odd extent ends in half a cell.
constexpr int GridExtent(int pixels) { return (pixels + 1) / 2; }

// Points that lie `step` samples apart, in both directions, in a plane.
template <typename Byte>
struct GridOf {
  // The points alone, side by side; or those of a picture, every other sample of it.
  static GridOf Adjacent(PlaneView<Byte> points) { return {points, 1}; }
  static GridOf Within(PlaneView<Byte> picture) { return {picture, 2}; }

  operator GridOf<const Byte>() const { return {plane, step}; }
  Byte* Row(int y) const { return plane.ClampedRow(y * step); }

  PlaneView<Byte> plane;
  int step;
};

using Grid = GridOf<uint8_t>;
using ConstGrid = GridOf<const uint8_t>;

// The passes filter from five samples: at the centre, to the left and right, above and below.
inline constexpr int kCrossPoints = 5;
using Cross = std::array<int, kCrossPoints>;

}  // namespace vxcam::superphoto
