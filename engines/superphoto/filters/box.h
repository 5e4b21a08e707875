// Means over a window of `size | 1` samples along one axis, at a cost that does not depend on it.
//
// Near the ends of a line the window is cut and the mean is of what it holds. A size that reaches
// the line's length counts as that length - 1, and one below 2 copies. The planes have one size,
// which may be anything, and any strides; they must not overlap. Nothing is allocated. Fewer than
// two threads means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// Rounded to nearest with a 16-bit reciprocal: from 145 samples on, 255 may come out as 254.
void vdBoxFilterHorizontal(ConstPlane source, Plane destination, int size, int threads);
void vdBoxFilterVertical(ConstPlane source, Plane destination, int size, int threads);

// All that follow round their whole windows down.

// Two interleaved channels; the planes' widths count bytes.
void vdBoxFilterHorizontalUV(ConstPlane source, Plane destination, int size, int threads);
void vdBoxFilterVerticalUV(ConstPlane source, Plane destination, int size, int threads);

// The sum of a window must fit 32 bits.
void vdBoxFilterHorizontal32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                             int size);
void vdBoxFilterVertical32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                           int size, int threads);

// These divide their cut windows, where the other vertical passes multiply by a reciprocal.
void vdBoxFilterVerticalColumnwise(ConstPlane source, Plane destination, int size);
void vdBoxFilterVertical32Columnwise(PlaneView<const int32_t> source,
                                     PlaneView<int32_t> destination, int size);

}  // namespace vxcam::superphoto
