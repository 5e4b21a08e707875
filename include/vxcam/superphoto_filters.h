// The SuperPhoto engine's image filters.
//
// Any thread may call them; they keep no state and return when the result is complete. The caller
// owns every image. Masks and maps aside, the images of one call have one size and do not overlap:
// a call whose images are missing, differ in size or are the same does nothing. A null mask is 0
// everywhere. Ranges and rectangles are inclusive and are cut to the image.
//
// An `image` is changed in place and a `scratch` is overwritten. Fewer than two threads means the
// caller's, except that the code-4 Gaussian passes and the fast sharpener take -n for n threads.
// Results do not depend on the count. Functions that return int give 0, or 1 with the output
// untouched when the images are unfit or memory runs out; the others allocate nothing.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// Gaussian passes in one direction, named by kernel code: 3 has three taps, 4 to 6 five, 7 seven.
VXCAM_EXPORT void GaussFilterHorizontal3(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterHorizontal4(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterHorizontal5(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterHorizontal6(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterHorizontal7(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterHorizontal7b(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterVertical3(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterVertical4(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void GaussFilterVertical7b(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void vdGaussBlurHorizontal3b(const _VDGrayImage* src, _VDGrayImage* dst, int first_row,
                                          int last_row);

// Both directions. vdGaussBlur knows code 3 and takes any other for 4. RGB24 is interleaved.
VXCAM_EXPORT void vdGaussBlur(_VDGrayImage* image, _VDGrayImage* scratch, int code, int threads);
VXCAM_EXPORT void vdGaussBlur7bInPlace(_VDGrayImage* image, _VDGrayImage* scratch);
VXCAM_EXPORT void vdGaussBlur3x3RGB24(const uint8_t* src, uint8_t* dst, int height, int width);

// Code 5 under a map with one entry for each square of src->width / map->width pixels: 0 leaves
// the square alone, 16 blurs it fully.
VXCAM_EXPORT void GaussFilterHorizontal5WithMask(const _VDGrayImage* src, _VDGrayImage* dst,
                                                 const _VDGrayImage* map, int threads);
VXCAM_EXPORT void GaussFilterVertical5WithMask(const _VDGrayImage* src, _VDGrayImage* dst,
                                               const _VDGrayImage* map, int threads);
VXCAM_EXPORT void vdGaussBlur5WithMask(_VDGrayImage* image, _VDGrayImage* scratch,
                                       const _VDGrayImage* map, int threads);

// image = blur + (image - blur) * m / 2, for a half-size mask and the vertical code-7b blur of src.
// In the outer three rows image = blur, and only there detail = 2 * image - blur.
VXCAM_EXPORT void GaussBlendVertical7bWithMask(const _VDGrayImage* src, _VDGrayImage* image,
                                               _VDGrayImage* detail, const _VDGrayImage* mask,
                                               int threads);
VXCAM_EXPORT void vdGaussBlendVertical7bWithMask(const _VDGrayImage* src, _VDGrayImage* image,
                                                 _VDGrayImage* detail, const _VDGrayImage* mask,
                                                 int first_column, int last_column);

// Images of signed 32-bit samples. The 3 x 3 form gives dst the size of src and writes all but
// its outermost samples.
VXCAM_EXPORT void GaussFilterHorizontal17Int32(const _VDGrayImage* src, _VDGrayImage* dst,
                                               int threads);
VXCAM_EXPORT void GaussFilterVertical17Int32(const _VDGrayImage* src, _VDGrayImage* dst,
                                             int threads);
VXCAM_EXPORT void vdGaussBlurPass17Int32(const _VDGrayImage* src, _VDGrayImage* dst, int vertical);
VXCAM_EXPORT int vdGaussBlur17Int32(const _VDGrayImage* src, _VDGrayImage* dst);
VXCAM_EXPORT void vdGaussBlur3x3Int32(const _VDGrayImage* src, _VDGrayImage* dst);

// 3 x 3 smoothing with [1 2 1] (Gauss) or [1 6 1] (Mild). The Scalar forms use exact sums and give
// dst the size of src. The NEON forms leave out the columns after the last whole block of 16.
VXCAM_EXPORT void vdGaussBlur3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void vdMildBlur3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void vdGaussBlur3x3Scalar(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void vdMildBlur3x3Scalar(const _VDGrayImage* src, _VDGrayImage* dst, int threads);
VXCAM_EXPORT void vdGaussBlur3x3NEON(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect,
                                     int threads);
VXCAM_EXPORT void vdMildBlur3x3NEON(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect,
                                    int threads);

// The first leaves out the first two rows for `not_first` and the last row for `not_last`; the
// second leaves out the outermost pixels of the rectangle.
VXCAM_EXPORT void vdGaussBlur3x3SeparableNEON_impl(const _VDGrayImage* src, _VDGrayImage* dst,
                                                   _VDRect rect, int not_first, int not_last);
VXCAM_EXPORT void vdGaussBlur3x3Interior_impl(const _VDGrayImage* src, _VDGrayImage* dst,
                                              _VDRect rect);

// Means of `size | 1` samples. UV images hold `width` pairs of bytes a row, and 32 images signed
// 32-bit samples. The _impl forms do the given rows (horizontal) or columns (vertical).
VXCAM_EXPORT void vdBoxFilterHorizontal(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                        int threads);
VXCAM_EXPORT void vdBoxFilterVertical(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                      int threads);
VXCAM_EXPORT void vdBoxFilterHorizontalUV(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                          int threads);
VXCAM_EXPORT void vdBoxFilterVerticalUV(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                        int threads);
VXCAM_EXPORT void vdBoxFilterVertical32(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                        int threads);
VXCAM_EXPORT void vdBoxFilterHorizontalUV_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                               int first, int last);
VXCAM_EXPORT void vdBoxFilterVerticalUV_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                             int first, int last);
VXCAM_EXPORT void vdBoxFilterVerticalColumnwise_impl(const _VDGrayImage* src, _VDGrayImage* dst,
                                                     int size, int first, int last);
VXCAM_EXPORT void vdBoxFilterHorizontal32_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                               int first, int last);
VXCAM_EXPORT void vdBoxFilterVertical32_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                             int first, int last);
VXCAM_EXPORT void vdBoxFilterVertical32Columnwise_impl(const _VDGrayImage* src, _VDGrayImage* dst,
                                                       int size, int first, int last);

// Unsharp masks. Thresholds are in levels. A mask may have any size: 0 sharpens fully and 16 (8
// for code 3) not at all. Codes: WithMask 3, 6, 7; the other two 3, 5, 7; any other means 4.
// Mask modes 1 to 3 hold large gains back harder than mode 0. vdSharpen ignores its threshold.
VXCAM_EXPORT void vdSharpenWithMask(_VDGrayImage* image, _VDGrayImage* scratch, int code,
                                    float amount, float threshold, const _VDGrayImage* mask,
                                    int mask_mode, int threads);
VXCAM_EXPORT int vdSharpenWithThreshold(_VDGrayImage* image, _VDGrayImage* scratch, int code,
                                        float amount, float threshold, int threads);
VXCAM_EXPORT void vdSharpen(_VDGrayImage* image, _VDGrayImage* scratch, int code, float amount,
                            float threshold, int threads);
VXCAM_EXPORT void vdGaussNega7Double(_VDGrayImage* image, _VDGrayImage* scratch);

// Their second halves: `blurred` holds a horizontal pass of `image`.
VXCAM_EXPORT void GaussNegaVertical3b(const _VDGrayImage* blurred, _VDGrayImage* image,
                                      float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical4(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                     float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical5(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                     float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical7b(const _VDGrayImage* blurred, _VDGrayImage* image,
                                      float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical3WithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image,
                                                  float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical5WithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image,
                                                  float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical7bWithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image,
                                                   float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical4WithLut(const _VDGrayImage* blurred, _VDGrayImage* image,
                                            float amount, float threshold, int threads);
VXCAM_EXPORT void GaussNegaVertical3WithMask(const _VDGrayImage* blurred, _VDGrayImage* image,
                                             float amount, float threshold,
                                             const _VDGrayImage* mask, int threads);
VXCAM_EXPORT void GaussNegaVertical4WithMask(const _VDGrayImage* blurred, _VDGrayImage* image,
                                             float amount, float threshold,
                                             const _VDGrayImage* mask, int mask_mode, int threads);
VXCAM_EXPORT void GaussNegaVertical6WithMask(const _VDGrayImage* blurred, _VDGrayImage* image,
                                             float amount, float threshold,
                                             const _VDGrayImage* mask, int mask_mode, int threads);
VXCAM_EXPORT void GaussNegaVertical7WithMask(const _VDGrayImage* blurred, _VDGrayImage* image,
                                             float amount, float threshold,
                                             const _VDGrayImage* mask, int mask_mode, int threads);

// VD_RGB_48 images with samples of 0 ... 1023; the strides are not read. vdSharpenRGB16 leaves an
// image of any other format alone.
VXCAM_EXPORT void vdSharpenRGB16(_VDRGBImage* image, _VDRGBImage* scratch, float amount,
                                 float threshold, int threads);
VXCAM_EXPORT void GaussFilterHorizontalRGB4(const _VDRGBImage* src, _VDRGBImage* dst, int threads);
VXCAM_EXPORT void GaussNegaVerticalRGB4(const _VDRGBImage* blurred, _VDRGBImage* image,
                                        float amount, float threshold, int threads);

// A single-sweep unsharp mask. It also overwrites the border of src with the result.
VXCAM_EXPORT void VDFastImageSharpen(_VDGrayImage* src, _VDGrayImage* dst,
                                     _VDGrayImage* unused_scratch, const _VDGrayImage* mask,
                                     float amount, int unused_threshold, int unused_code,
                                     int threads);
VXCAM_EXPORT void vdFastSharpenRun(_VDGrayImage* src, _VDGrayImage* dst, const _VDGrayImage* mask,
                                   float amount, int threads);

// Local contrast against a box blur of side `size`.
VXCAM_EXPORT int vdDetailBoostBox(_VDGrayImage* image, _VDGrayImage* scratch, int size,
                                  float amount, int unused, int threads);
// Two of its steps. The first turns rows of a blur of the image into its detail, 128 + image - blur
// within 108 ... 148. The second adds the detail back, weighed by a smoothed copy of it.
VXCAM_EXPORT void vdDetailDifference(const _VDGrayImage* image, _VDGrayImage* blur, int first_row,
                                     int last_row);
VXCAM_EXPORT void vdDetailBoost(_VDGrayImage* image, const _VDGrayImage* detail,
                                const _VDGrayImage* smoothed_detail, float amount, int threads);

// 3 x 3 sharpeners. The Laplacian does not write the outermost pixels.
VXCAM_EXPORT void vdSharpenLaplacian3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threshold,
                                        int threads);
VXCAM_EXPORT void vdUnsharp3x3(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect, int amount,
                               int threads);
// One band of it, on the caller's thread; the flags are those of vdGaussBlur3x3SeparableNEON_impl.
VXCAM_EXPORT void vdUnsharp3x3_impl(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect,
                                    int not_first, int not_last, int amount);

// Sharpens differences from a box blur that exceed `threshold`; with `edge_test`, only on
// gradients. `blur` receives the box blur.
VXCAM_EXPORT void vdUnsharpBoxThreshold(int size, float amount, int threshold, int edge_test,
                                        const _VDGrayImage* src, _VDGrayImage* dst,
                                        _VDGrayImage* blur, int threads);

// map(x, y) = 2 where src has a strong gradient at (x + 1, y + 1), else 0. The map may be up to two
// columns and rows smaller than src.
VXCAM_EXPORT void vdGradientEdgeMap(const _VDGrayImage* src, _VDGrayImage* map,
                                    int16_t* unused_work);

VXCAM_END_C
