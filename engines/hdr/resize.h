// Bilinear resampling. The first output sample sits on the first input sample.
#pragma once

#include "engines/common/image.h"

namespace vxcam::hdr {

void HdrResizePlane(ConstPlane source, Plane destination);

// Between images of one format: gray or an accepted one, else kHdrBadFormat.
FbStatus HdrResize(const FbImage& source, const FbImage& destination);

// Enlarges a planar 4:2:0 image into a semi-planar one that is at least as large.
void HdrPlaneToInterleaved(const FbImage& source, const FbImage& destination);

}  // namespace vxcam::hdr
