// Filters that respond to edges in a pixel's 3 x 3 neighbourhood.
//
// Unless a function says otherwise its planes have one size, which may be anything. They must not
// overlap. Nothing is allocated. Fewer than two threads means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// Doubles a pixel's distance from the mean of its neighbourhood where nine times that distance
// exceeds `threshold`, and copies the others. The outermost pixels are NOT written.
void vdSharpenLaplacian3x3(ConstPlane source, Plane destination, int threshold, int threads);

// source + amount / 2 * (source - its [1 2 1] blur).
void vdUnsharp3x3(ConstPlane source, Plane destination, int amount, int threads);
// One band of it, whose ends are as in vdGaussBlur3x3Separable.
void vdUnsharp3x3Band(ConstPlane source, Plane destination, bool band_above, bool band_below,
                      int amount);

// source + amount * (source - its box blur) where that difference exceeds `threshold`; `blur`
// receives the box blur. With `edges_only`, inner pixels change only on a diagonal gradient.
// A size below 1 or an amount of 0 or less writes nothing at all.
void vdUnsharpBoxThreshold(int size, float amount, int threshold, bool edges_only,
                           ConstPlane source, Plane destination, Plane blur, int threads);

// map(x, y) = 2 where the source has a strong gradient at (x + 1, y + 1), else 0. The map needs,
// and is written over, two columns and two rows fewer than the source has.
void vdGradientEdgeMap(ConstPlane source, Plane map);

}  // namespace vxcam::superphoto
