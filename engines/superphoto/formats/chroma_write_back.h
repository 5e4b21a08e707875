// From the engine's U and V planes into the chroma area of a frame.
//
// The frame's padding is taken from the arguments, not from its record. Whatever follows the
// samples of a chroma row becomes 128, as does what follows the rows of an I420 plane of a frame
// without extra rows; luma and the extra rows are not touched. U and V have one size and do not
// overlap the frame. All run on the caller's thread and allocate nothing.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// Planes of half the frame's size into NV21, NV12, I420 or (every row twice) 4:2:2 semi-planar.
// Other formats are left alone.
void vdSetUVData(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                 int extra_bytes);

// Writes the rest of a chroma area whose width / 2 by height / 2 pairs are in place, as
// vdSetUVData does, so that no byte of a frame without extra rows is left as it was. The odd rows
// of a 4:2:2 semi-planar frame, and its last row at an odd height, repeat the row above.
void vdCompleteChroma(const _VDYUVImage& output, int extra_rows, int extra_bytes);

// Planes of a quarter of the frame's size: interpolated into NV21 and I420, repeated into NV12.
// Other formats are left alone. Empty planes give neutral chroma.
void vdSetUVDataFromHalf(ConstPlane u, ConstPlane v, const _VDYUVImage& output, int extra_rows,
                         int extra_bytes);

}  // namespace vxcam::superphoto
