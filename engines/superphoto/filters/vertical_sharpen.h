// The second half of an unsharp mask: each function finishes the blur that a horizontal pass left
// in `blurred`, and pushes `image` away from it in place. The digit is the kernel code.
//
// The two planes have one size, which may be anything, and must not overlap. Nothing is
// allocated. Fewer than two threads means the caller's.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// Large gains cause halos; the mode says how they are held back.
enum class MaskMode {
  kHalveAbove15 = 0,  // and any value not listed
  kTenthAbove10 = 1,  // code 4: at most 3
  kTenthAbove15 = 2,  // code 4: as mode 0
  kLimitByAmount = 3  // at most 2 * amount + 5; code 4: as mode 0
};

// Plain: image + amount * (image - blur), for amounts up to 32.
void GaussNegaVertical3b(ConstPlane blurred, Plane image, float amount, int threads);
void GaussNegaVertical4(ConstPlane blurred, Plane image, float amount, int threads);
void GaussNegaVertical5(ConstPlane blurred, Plane image, float amount, int threads);
void GaussNegaVertical7b(ConstPlane blurred, Plane image, float amount, int threads);

// A quarter of the amount for details up to 0.75 * threshold levels, and half of it up to 1.5 *
// threshold. Rows whose taps leave the plane are sharpened plainly.
void GaussNegaVertical3WithThreshold(ConstPlane blurred, Plane image, float amount, float threshold,
                                     int threads);
void GaussNegaVertical5WithThreshold(ConstPlane blurred, Plane image, float amount, float threshold,
                                     int threads);
void GaussNegaVertical7bWithThreshold(ConstPlane blurred, Plane image, float amount,
                                      float threshold, int threads);

// The same with 0.8 and 0.91 of the amount, up to 1.5 and 3 times the threshold. The second takes
// three interleaved channels of 0 ... 1023; its planes' widths count samples.
void GaussNegaVertical4WithLut(ConstPlane blurred, Plane image, float amount, float threshold,
                               int threads);
void GaussNegaVerticalRGB4(PlaneView<const uint16_t> blurred, PlaneView<uint16_t> image,
                           float amount, float threshold, int threads);

// Limited gains, mixed back toward the input by a mask of any size that is stretched over the
// image: 0 sharpens fully, 16 and above not at all. An empty mask is 0 everywhere. Code 3 mixes in
// eighths instead, and sharpens its first and last row plainly.
void GaussNegaVertical3WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, int threads);
void GaussNegaVertical4WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads);
void GaussNegaVertical6WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads);
void GaussNegaVertical7WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads);

}  // namespace vxcam::superphoto
