// The SuperPhoto engine's gray morphology: running maxima (dilation) and minima (erosion).
//
// The window at i covers `size` samples from i - size / 2, cut to the line; the cost per sample
// does not depend on it. Any thread may call these. A null argument, or a size or length below 1,
// writes nothing.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// One line of `length` samples, adjacent or `stride` bytes apart, into another line. Each scratch
// buffer holds `size` bytes.
VXCAM_EXPORT void vdGrayDilate(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                               uint8_t* scratch_b, uint8_t* dst);
VXCAM_EXPORT void vdGrayErode(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                              uint8_t* scratch_b, uint8_t* dst);
VXCAM_EXPORT void vdGrayVerticalDilate(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                                       uint8_t* scratch_b, uint8_t* dst, int stride);
VXCAM_EXPORT void vdGrayVerticalErode(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                                      uint8_t* scratch_b, uint8_t* dst, int stride);

// In place: along the first `rows` rows, then down every column. With all rows that is the square
// of side `size`. The image stays as it is when memory runs out.
VXCAM_EXPORT void vdHorLineMorphGrayDilate(_VDGrayImage* image, int reserved, int rows, int size);
VXCAM_EXPORT void vdHorLineMorphGrayErode(_VDGrayImage* image, int reserved, int rows, int size);

VXCAM_END_C
