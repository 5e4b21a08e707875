// Gaussian passes that a coarse map switches on, or mixes in, from place to place.
//
// The planes of one call, the map aside, have one size, which may be anything; they must not
// overlap. Positions beyond the map read its edge, and an empty map is 0 everywhere. Nothing is
// allocated. Fewer than two threads means the caller's.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

// Code 5. An entry of the map governs a square of source.width / map.width pixels a side. The
// horizontal pass writes only where the entry is not 0; the vertical pass mixes that many
// sixteenths of the blur into `image`.
void GaussFilterHorizontal5WithMask(ConstPlane source, Plane destination, ConstPlane map,
                                    int threads);
void GaussFilterVertical5WithMask(ConstPlane source, Plane image, ConstPlane map, int threads);

// Mixes the whole code-5 blur into `image`, leaving the plain horizontal pass in `scratch`.
void vdGaussBlur5WithMask(Plane image, Plane scratch, ConstPlane map, int threads);

// With b the vertical code-7b blur of `source` and m the entry of a half-size mask, `image` becomes
// b + (image - b) * m / 2. In the three top and bottom rows it becomes b, and only there `detail`
// receives 2 * image - b. The second form does a range of columns, which must lie inside.
void GaussBlendVertical7bWithMask(ConstPlane source, Plane image, Plane detail, ConstPlane mask,
                                  int threads);
void vdGaussBlendVertical7bWithMask(ConstPlane source, Plane image, Plane detail, ConstPlane mask,
                                    Range columns);

}  // namespace vxcam::superphoto
