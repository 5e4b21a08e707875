// Unsharp masks that work in place. vertical_sharpen.h describes amounts, thresholds and masks.
//
// `scratch` has the image's size, which may be anything, and is overwritten with the horizontal
// blur. Image, scratch and mask must not overlap; strides are free. Nothing is allocated unless a
// function returns bool. `threads` is as in gauss.h.
#pragma once

#include "engines/superphoto/filters/vertical_sharpen.h"

namespace vxcam::superphoto {

// Codes 3, 6 and 7; any other means 4. Only codes 6 and 7 heed `mode`. The mask may be empty.
void vdSharpenWithMask(Plane image, Plane scratch, int code, float amount, float threshold,
                       ConstPlane mask, MaskMode mode, int threads);

// Codes 3 and 5; 7 is BoostDetailGauss, the only one that can fail; any other means 4.
[[nodiscard]] bool vdSharpenWithThreshold(Plane image, Plane scratch, int code, float amount,
                                          float threshold, int threads);

// Codes 3, 5 and 7; any other means 4.
void vdSharpen(Plane image, Plane scratch, int code, float amount, int threads);

// Three interleaved channels of 0 ... 1023; the planes' widths count samples.
void vdSharpenRGB16(PlaneView<uint16_t> image, PlaneView<uint16_t> scratch, float amount,
                    float threshold, int threads);

// Amount 1 against a seven-tap Gaussian of deviation 2.
void vdGaussNega7Double(Plane image, Plane scratch);

}  // namespace vxcam::superphoto
