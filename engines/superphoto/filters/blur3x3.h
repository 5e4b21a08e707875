// 3 x 3 smoothing. Borders repeat the edge sample; crop both views to filter a rectangle.
//
// The planes have one size, which may be anything, and any strides; they must not overlap. Every
// pixel is written unless a function says otherwise. Nothing is allocated. Fewer than two threads
// means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// [1 2 1] and the weaker [1 6 1] in each direction, by halving adds that stay within 1 of the exact
// sum. The last width % 16 columns are a picture of their own and always get [1 2 1].
void vdGaussBlur3x3(ConstPlane source, Plane destination, int threads);
void vdMildBlur3x3(ConstPlane source, Plane destination, int threads);

// The same without those last columns, which are not written unless there are no others.
void vdGaussBlur3x3NEON(ConstPlane source, Plane destination, int threads);
void vdMildBlur3x3NEON(ConstPlane source, Plane destination, int threads);

// The exact sums, rounded down. The mild form gives its outermost pixels [1 2 1].
void vdGaussBlur3x3Scalar(ConstPlane source, Plane destination, int threads);
void vdMildBlur3x3Scalar(ConstPlane source, Plane destination, int threads);

// [1 2 1] by halving adds, horizontally first; exact in the first and last row, and after the first
// column of the last whole block of 16. A band with another above it leaves its first two rows to
// that one, and a band with another below it its last row.
void vdGaussBlur3x3Separable(ConstPlane source, Plane destination, bool band_above,
                             bool band_below);

// Exact [1 2 1], rounded toward zero. The outermost pixels are not written.
void vdGaussBlur3x3Interior(ConstPlane source, Plane destination);
void vdGaussBlur3x3Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination);

}  // namespace vxcam::superphoto
