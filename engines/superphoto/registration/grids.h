// Grids of cell transforms: their change of coordinates, and what they leave of the reference.
//
// A rectangle's left, right, top and bottom are its x0, x1, y0 and y1.
#pragma once

#include <span>

#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

struct GridShape {
  int cells() const { return columns * rows; }

  int columns = kGridSide;
  int rows = kGridSide;
};

// The same motion between images that are `factor` times as large.
constexpr Transform AtScale(Transform transform, float factor) {
  transform(0, 2) *= factor;
  transform(1, 2) *= factor;
  return transform;
}

// out1 = a c and out2 = d b: one change of coordinates, made to a motion and to its inverse.
constexpr void vdMultiply3x3Pair(Transform a, Transform b, Transform c, Transform d,
                                 Transform& out1, Transform& out2) {
  out1 = a * c;
  out2 = d * b;
}

// From images of a quarter of the size, for the first `frames` grids of both sets.
void vdScaleTransformGridsBy4(std::span<TransformGrid> inverse, std::span<TransformGrid> forward,
                              int frames, _VDRect& rect);

// Makes the first `frames` grids lead from and to an output that shows `crop` of the reference, or
// its top left part if the shapes differ. Grid number `frames` becomes the reference's own.
void vdMapTransformGridsToOutput(std::span<TransformGrid> inverse, std::span<TransformGrid> forward,
                                 _VDRect crop, int out_width, int out_height, int frames);

// Narrows `valid` to what a frame with this inverse grid covers. Returns false and leaves it alone
// when a border would move in by more than `tolerance` times 2.5% of the size.
bool vdCheckGridCoverage(std::span<const Transform> inverse, GridShape shape, int width, int height,
                         _VDRect& valid, float tolerance);

}  // namespace vxcam::superphoto
