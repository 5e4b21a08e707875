// Bilinear resampling. The first output sample sits on the first input sample.
#pragma once

#include "engines/common/image.h"
#include "engines/common/ycc_view.h"

namespace vxcam::hdr {

void HdrResizePlane(ConstPlane source, Plane destination);

// Rows [first_row, end_row) of one component resampled as HdrResize resamples it, into a plane, so
// that bands of it can be resampled side by side. Not for the chroma of packed 4:2:2.
void HdrResizeRows(Channel source, Plane destination, int first_row, int end_row);

// Between images of one format: gray or an accepted one, else kHdrBadFormat.
FbStatus HdrResize(const FbImage& source, const FbImage& destination);

// Enlarges a planar 4:2:0 image into a semi-planar one that is at least as large.
void HdrPlaneToInterleaved(const FbImage& source, const FbImage& destination);

}  // namespace vxcam::hdr
