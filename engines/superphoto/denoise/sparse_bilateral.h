// A fast bilateral filter: about fifteen fixed samples around each pixel, weighed by a tent.
//
// `image` and `work` have one size, from 1 x 1, and do not overlap; the result is left in `work`.
// It is blended with the image by a strength of 0 ... 10, to which the mask's bytes add. An empty
// mask is 0 everywhere. Areas are cut to the image. Nothing is allocated.
#pragma once

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// The mask is as wide as the image, or half or a quarter as wide: with any other, and in the last
// width % 8 columns, nothing is blended. A thread count of -n starts n threads.
void vdBilateralFilterNEON(ConstPlane image, Plane work, ConstPlane mask, int strength,
                           int threads);
inline void vdBilFilterFast(ConstPlane image, Plane work, ConstPlane mask, int strength,
                            int threads) {
  vdBilateralFilterNEON(image, work, mask, strength, threads);
}

using RawPlane = PlaneView<uint16_t>;
using ConstRawPlane = PlaneView<const uint16_t>;

// For a mosaic, with a mask of any size, on the calling thread.
void vdBilFilterFastBayer(ConstRawPlane image, RawPlane work, ConstPlane mask, int strength);

// Filter and blend `rect` but for its outer four rows and seven columns.
void vdBilFilterVertCPU(ConstPlane image, Plane work, _VDRect rect, ConstPlane mask,
                        float strength);
void vdBilFilterVertCPUBayer(ConstRawPlane image, RawPlane work, _VDRect rect, ConstPlane mask,
                             float strength);

// Filter an area that may touch the image's edge, where the samples move inward.
void vdBilFilterBordersCPUWithBoundarycheck(ConstPlane image, Plane work, FbRect area);
void vdBilFilterBordersCPUWithBoundarycheckBayer(ConstRawPlane image, RawPlane work, FbRect area);

// Blend an area that is filtered already.
void vdBilateralFilterWeightingCPU(ConstPlane image, Plane work, ConstPlane mask, FbRect area,
                                   int strength);
void vdBilateralFilterWeightingCPUBayer(ConstRawPlane image, RawPlane work, ConstPlane mask,
                                        FbRect area, int strength);

}  // namespace vxcam::superphoto
