// The affine warp that aligns a frame's cells to the reference.
#pragma once

#include "engines/common/plane.h"
#include "engines/superphoto/runtime/transform.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// Resamples `source` bilinearly, truncating, into a `destination` of the same size that does not
// overlap it.
//
// `to_source` maps a destination position to the one that is sampled: a cell of the engine's
// *forward* grid. `to_destination` is its inverse. Their third rows are not read.
//
// Only pixels whose source lies inside are written (under the identity, all but the last row and
// column), and only within the inclusive `rect`, which is clipped; null means everywhere. Each one
// written is also cleared in `mask`, which is empty or of the destination's size. Calls on
// disjoint rectangles may run at the same time.
//
// Returns 0, or -1 with nothing written when a matrix is not finite, mirrors the image or turns it
// by 90 degrees or more, when the image is a single row, or when the mask has another size.
int vdWarpAffineGray(ConstPlane source, Plane destination, Plane mask, const Transform& to_source,
                     const Transform& to_destination, const _VDRect* rect);

}  // namespace vxcam::superphoto
