// Local contrast at two scales: each pixel's detail is added back with a gain that grows with the
// smoothed detail around it, so that structure gains more than noise.
//
// The planes of one call have one size, which may be anything, and must not overlap. Fewer than
// two threads means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// In place, overwriting `scratch`. Each allocates two more planes, and returns false with the
// image untouched when it cannot. `size` is the side of the box that defines detail.
[[nodiscard]] bool BoostDetailGauss(Plane image, Plane scratch, float amount, int threads);
[[nodiscard]] bool vdDetailBoostBox(Plane image, Plane scratch, int size, float amount,
                                    int threads);

// Turns a blur of the image into its detail: 128 + image - blur, kept within 108 ... 148.
void vdDetailDifference(ConstPlane image, Plane blur);

// The last step of vdDetailBoostBox.
void vdDetailBoost(Plane image, ConstPlane detail, ConstPlane smoothed_detail, float amount,
                   int threads);

}  // namespace vxcam::superphoto
