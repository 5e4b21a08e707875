// Nearest-neighbour scaling into an existing image.
//
// The step along an axis is floor(source * 65536 / destination), and destination index i takes
// source index (i * step) >> 16: the top left corners coincide and nothing is rounded or averaged.
// Chroma walks its own grid with the same steps. Source and destination do not overlap.
#pragma once

#include "engines/common/image.h"

namespace vxcam::beauty {

// Scales all of `source` to the size of `destination`. An empty plane leaves nothing to do.
void FbResizeGrayNearest(ConstPlane source, Plane destination);

// Scales `rect`, given in the coordinates of the image that `source` is a part of, to the size of
// `destination`. Takes gray, NV12, NV21 and every planar or interleaved YCbCr format, else
// kFbUnsupported. kFbBadArgument for an invalid image, unlike formats or a rectangle not inside.
FbStatus FbResizeImage(const FbSubImage& source, FbRect rect, const FbImage& destination);

// The same for a whole image. It takes RGB and RGBX as well.
FbStatus ResizeWholeImage(const FbImage& source, const FbImage& destination);

}  // namespace vxcam::beauty
