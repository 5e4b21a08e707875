// The bilinear resizes that bring merged planes to the output size.
//
// Sources and destination must not overlap. Any sizes are allowed, and an empty plane on either
// side writes nothing. A wider destination has its corner samples on the source's; otherwise the
// outer edges coincide. Equal sizes are not quite a copy: each row takes 1/256 of the one above.
// Nothing is allocated, and the bytes do not depend on `threads`.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// Weights in 1/65536 across and 1/256 down. The `extra_bytes` that follow each destination row,
// which its stride must allow for, are set to 0.
void vdResizeBilinear(ConstPlane source, Plane destination, int extra_bytes, int threads);

// The same with 16.16 column positions and weights in 1/256 both ways. The faster of the two,
// since neighbouring output rows share their horizontal interpolation.
void vdResizeBilinear3Rows(ConstPlane source, Plane destination, int extra_bytes, int threads);

// Resizes two planes of one size, as vdResizeBilinear does, to width / 2 by height / 2 pairs in the
// chroma plane of an NV21, NV12 or (every row twice) 4:2:2 semi-planar frame. Other formats are
// left alone. The frame's padding is taken from the arguments, not from its record.
void vdResizeBilinearUV(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                        int extra_bytes, int threads);

}  // namespace vxcam::superphoto
