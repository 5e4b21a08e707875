// The ghost map's marks: where the dark frame, matched to the light one's tones, disagrees with it
// by more than noise, weighted by how much of the light frame the merge takes there.
#pragma once

#include "engines/hdr/frame.h"
#include "engines/hdr/kernels.h"

namespace vxcam::hdr {

// Marks the pixels where one component disagrees, any layout: the first component's marks are
// written whole; the others' add to them. `weights` are the merge's.
template <bool kFirst>
void HdrGhostBand(Channel dark, Channel light, const Curve& to_light, ConstPlane weights,
                  Plane ghosts);

// The same for one row of planar luma, the first component, in vectors.
void HdrMarkLumaRow(const uint8_t* dark, const uint8_t* light, const Curve& to_light,
                    const uint8_t* weights, uint8_t* ghosts, int width);

}  // namespace vxcam::hdr
