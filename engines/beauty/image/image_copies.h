// New images made from a part of an image or from a reduction of it (nearest neighbour).
//
// The copy has the source's format. All give kFbBadArgument for an invalid source, an empty result
// or a format that cannot be allocated, kFbUnsupported for one that cannot be scaled (see
// nearest_resize.h), and kFbNoMemory. `out` is written on success only; it may own the source.
#pragma once

#include "engines/common/image.h"

namespace vxcam::beauty {

// `rect`, which lies inside, at 1 / divisor of its size. Subsampled sides round down to even.
FbStatus FbAllocResized(FbHeap* heap, const FbImage& source, FbRect rect, int divisor,
                        OwnedImage* out);

// The longer side becomes `limit` and the other follows, truncated; subsampled sides round up to
// even. A plain copy when that would not make the image narrower.
FbStatus FbDownscaleToMax(FbHeap* heap, const FbImage& source, int limit, OwnedImage* out);

// Exactly width x height, but a plain copy at the source's size when the source is no wider.
FbStatus FbDownscaleToSize(FbHeap* heap, const FbImage& source, int width, int height,
                           OwnedImage* out);

// The pixels of FbRectAlignEven(rect); `rect` lies inside, else kFbBadArgument. Takes the retouch
// formats, gray, RGB and interleaved 4:4:4; others, NV21 among them, are kFbUnsupported.
FbStatus FbCopyRegion(FbHeap* heap, FbRect rect, const FbImage& source, OwnedImage* out);

}  // namespace vxcam::beauty
