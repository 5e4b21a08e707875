// Nearest-neighbour rescaling: output (x, y) is source (x * SW / DW, y * SH / DH), rounded down.
//
// Source and destination must not overlap. Any sizes are allowed, and an empty plane on either
// side writes nothing. All run on the caller's thread and allocate nothing.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

void vdResizeNearest(ConstPlane source, Plane destination);

// Also moves chroma pairs: samples are copied byte by byte, so they need not be aligned.
void vdResizeNearest16(PlaneView<const uint16_t> source, PlaneView<uint16_t> destination);

// Two-byte samples, such as interleaved chroma pairs, in planes whose widths count bytes.
void vdResizeNearestPairs(ConstPlane source, Plane destination);

// From one inclusive rectangle to another, each first clipped to its plane.
void vdResizeNearestRect(ConstPlane source, Plane destination, _VDRect from, _VDRect to);

}  // namespace vxcam::superphoto
