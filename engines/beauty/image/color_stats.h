// The spread of the colours in a rectangle. Everything is Q7, in the order Y, Cb, Cr.
//
// Both pixels of a horizontal pair count with the chroma of the first, also in 4:4:4; rectangles
// should be even. Both routines give kFbUnsupported unless IsMeasuredFormat, and kFbBadArgument for
// an invalid image or a rectangle that is empty or not inside. A failure writes nothing.
#pragma once

#include "engines/beauty/image/eigen.h"
#include "vxcam/fb_types.h"

namespace vxcam::beauty {

struct FbColorStats {
  Vector3 mean;
  Matrix3 cov;
};

FbStatus FbRegionColorStats(const FbImage& image, FbRect rect, FbColorStats* stats);

// How far, along `axis` (a unit vector: FbColorEigen::Axis), most pixels stay from `mean`: 97.5 %
// of them in percentile mode 0, 90 % in mode 2, else 92.5 %. The level is read from 101 bins
// between the nearest and the farthest pixel, and is 0 when all are equally far.
FbStatus FbColorAxisPercentile(const FbImage& image, FbRect rect, Vector3 axis, Vector3 mean,
                               int percentile_mode, int* level);

}  // namespace vxcam::beauty
