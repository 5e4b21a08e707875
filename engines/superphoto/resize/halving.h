// Half-size images, from which registration builds its pyramids.
//
// Each writes width / 2 by height / 2 samples to the top left of `destination`, which must be at
// least that large and must not overlap `source`. An odd last column or row is not read, and a
// source below 2 x 2 writes nothing. They allocate nothing. The InBands forms run in bands of rows
// on the engine's pool where the caller has one, else on the caller, and give the same bytes; the
// others run on the caller's thread.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// The mean of each 2 x 2 block, truncated. When the source's width is a multiple of 32 it is
// instead the rounded mean of two truncated pair means, which may be one higher.
void vdDownscaleHalf(ConstPlane source, Plane destination);
void vdDownscaleHalfInBands(ConstPlane source, Plane destination);

// [1 3 3 1] both ways, truncated, with the borders repeated.
void vdPyramidDownHalf(ConstPlane source, Plane destination);
void vdPyramidDownHalfInBands(ConstPlane source, Plane destination);

}  // namespace vxcam::superphoto
