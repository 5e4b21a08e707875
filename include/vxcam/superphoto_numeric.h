// The SuperPhoto engine's small operations on arrays. The caller owns them; any thread may call.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// Merges the descending runs lo ... mid - 1 and mid ... hi into lo ... hi of another array. Of two
// equal keys the second run's comes first. Companions move with their keys.
VXCAM_EXPORT void vdMergeDescendingInt(const int32_t* keys, int32_t* out, int lo, int mid, int hi);
VXCAM_EXPORT void vdMergeDescendingIntWithIndex(const int32_t* keys, int32_t* outKeys,
                                                const int32_t* companion, int32_t* outCompanion,
                                                int lo, int mid, int hi);

// Correlates the signal, mirrored at its ends, twice with the kernel, in place and without delay.
// Integers wrap. Returns 0, or 1 with the signal untouched when memory runs out.
VXCAM_EXPORT int vdFilterTwiceInt(int32_t* signal, int count, const int32_t* kernel, int taps);
VXCAM_EXPORT int vdFilterTwiceFloat(float* signal, int count, const float* kernel, int taps);

// The mean over {x0, y0, x1, y1}, clipped and WITHOUT column x1 and row y1, of the pixels whose
// mask is 0; 0 when there are none. The mask is null or has the image's size.
VXCAM_EXPORT float vdMaskedRectMean(const _VDGrayImage* image, const _VDGrayImage* mask,
                                    const int32_t rect[4]);

// The index of the first largest value; 0 when there is none.
VXCAM_EXPORT int vdArgMaxInt(const int32_t* values, int count);

VXCAM_EXPORT uint32_t vdIdentity(uint32_t value);

VXCAM_END_C
