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
  static GridOf Packed(PlaneView<Byte> points) { return {points, 1}; }
  static GridOf Within(PlaneView<Byte> picture) { return {picture, 2}; }

  operator GridOf<const Byte>() const { return {plane, step}; }
  Byte* Row(int y) const { return plane.ClampedRow(y * step); }

  PlaneView<Byte> plane;
  int step;
};

using Grid = GridOf<uint8_t>;
using ConstGrid = GridOf<const uint8_t>;

// Along one axis, the ends of a cross around a point.
struct Arms {
  // An arm that would end outside the grid, or among its outer `margin` points, is folded onto
  // the centre.
  Arms(int centre, int reach, int extent, int margin = 0)
      : before(centre - reach >= margin ? centre - reach : centre),
        after(centre + reach < extent - margin ? centre + reach : centre) {}

  int before;
  int after;
};

inline constexpr int kCrossPoints = 5;
using Cross = std::array<int, kCrossPoints>;

// Reads the crosses whose centres lie in one row of a grid.
class CrossRow {
 public:
  CrossRow(ConstGrid grid, int y, Arms rows)
      : above_(grid.Row(rows.before)),
        level_(grid.Row(y)),
        below_(grid.Row(rows.after)),
        step_(grid.step) {}

  Cross At(int x, Arms columns) const {
    return {level_[x * step_], level_[columns.before * step_], level_[columns.after * step_],
            above_[x * step_], below_[x * step_]};
  }

 private:
  const uint8_t* above_;
  const uint8_t* level_;
  const uint8_t* below_;
  int step_;
};

// Calls body(y, strip, mask_bytes) for the given grid rows of a picture `width` pixels wide, with
// one mask byte for each point of the strip. Without a mask they are 0.
template <typename Body>
void ForEachMaskedRow(Range rows, int width, ConstPlane mask, const Body& body) {
  const float scale = HasSamples(mask) ? 1.0f / (float(width) / float(mask.width)) : 0.0f;
  const auto mask_index = [scale](int point) { return SaturateCast(float(2 * point) * scale); };
  ForEachStrip({0, GridExtent(width)}, [&](Strip strip) {
    MaskStrip bytes(mask, strip, mask_index, MaskStrip::kPlainBytes);
    for (int y = rows.first; y <= rows.last; ++y) body(y, strip, bytes.Weights(mask_index(y)));
  });
}

}  // namespace vxcam::superphoto
