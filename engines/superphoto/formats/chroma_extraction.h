// From a frame to the engine's working planes: unpadded luma, and U and V at half size.
//
// NV21, NV12, I420 and 4:2:2 semi-planar frames (of which every second chroma row is taken) are
// read; any other format writes nothing. U and V have one size and do not overlap the frame, which
// must hold all that is asked for. Nothing is allocated.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// One band of the window whose first luma pixel is (left, top): `row_count` plane rows, from the
// even luma row `row_offset` of the window on. Disjoint bands may run at the same time. The window
// may reach into what the record calls padding.
void vdGetUVData(const _VDYUVImage& frame, Plane u, Plane v, int top, int row_offset, int row_count,
                 int left);

// The whole frame, with its padding taken from the arguments. A chroma row is as long as the
// planes' plus `extra_bytes`, and I420 rows count as unpadded. -n threads are started for the call.
void vdGetUVDataNEON(const _VDYUVImage& frame, Plane u, Plane v, int extra_bytes, int extra_rows,
                     int threads);

// The same, reduced to truncated 2 x 2 means. The views become those of the unpadded, half-size
// result at the start of their memory, unless the format is not one that is read.
void vdGetUVDataNEON_half(const _VDYUVImage& frame, Plane* u, Plane* v, int extra_bytes,
                          int extra_rows, int threads);

// Copies a plane with padded rows to one of the same size that does not overlap it.
void vdCopyRowsUnpadded(ConstPlane source, Plane destination, int threads);

}  // namespace vxcam::superphoto
