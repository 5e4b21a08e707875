// The SuperPhoto engine's filtered resampler: rows first, then columns, by tables of weights.
//
// Everything runs on the caller's thread; calls that share neither a table nor an output may run
// at the same time. The caller owns every image. An _VDRGBImage here always has three bytes a pixel
// and no row padding, whatever its stride and format say.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// What the functions that return int report. No pixel has changed after a failure.
typedef enum VDResampleStatus {
  VD_RESAMPLE_OK = 0,
  VD_RESAMPLE_NO_MEMORY = 1,
  VD_RESAMPLE_REFUSED = -1,  // a source narrower than the taps, or a table that does not fit
} VDResampleStatus;

// Any other value selects Lanczos too.
typedef enum VDResampleMode {
  VD_RESAMPLE_TRIANGLE = 1,
  VD_RESAMPLE_CUBIC = 2,
  VD_RESAMPLE_LANCZOS = 3,
} VDResampleMode;

// Output i is the sum of weights[i * taps + k] * source[first[i] + k] over k below `taps`.
typedef struct _VDResampleTable {
  double scale;  // output extent / source extent, on both axes
  double* weightsX;
  double* weightsY;
  int32_t* fixedWeightsX;  // in 1/4096; null until vdConvertWeightsToFixed
  int32_t* fixedWeightsY;
  int32_t* firstX;
  int32_t* firstY;
  int32_t* rowOffsetsY;  // firstY in bytes; the resamplers fill it
  int32_t taps;
  int32_t sizeX;  // entries allocated; those beyond the output's extent are 0
  int32_t sizeY;
} _VDResampleTable;

// The limits are the source's extents; the sizes are the larger of source and output. A table
// already in *table is released first, and a failure leaves null there.
VXCAM_EXPORT int vdCreateTriangleTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                                       _VDResampleTable** table);
VXCAM_EXPORT int vdCreateCubicTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                                    _VDResampleTable** table);
VXCAM_EXPORT int vdCreateLanczosTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                                      _VDResampleTable** table);
// Truncates, so a position's fixed weights may miss 4096 by a few units.
VXCAM_EXPORT int vdConvertWeightsToFixed(_VDResampleTable* table);
VXCAM_EXPORT void vdReleaseResampleTable(_VDResampleTable** table);

// Fill `count` entries of one axis: pixel centres aligned, taps beyond the `limit` source samples
// folded onto the border, weights summing to 1. Nothing is written when `limit` is below `taps`.
VXCAM_EXPORT void vdComputeTriangleWeights(double* weights, int32_t* first, int count, int taps,
                                           int limit, double scale);
VXCAM_EXPORT void vdComputeCubicWeights(double* weights, int32_t* first, int count, int taps,
                                        int limit, double scale);
VXCAM_EXPORT void vdComputeLanczosWeights(double* weights, int32_t* first, int count, int taps,
                                          int limit, double scale);

// Single passes. Double weights round and fixed weights truncate; both saturate. Outputs are
// clipped to the image, but the caller must keep the taps inside it. In place, each output is
// stored just after the next has been computed, so taps further back see new values: shrink
// forward, enlarge upward.
VXCAM_EXPORT void vdResampleHorizontalGrayInPlace(const double* weights, const int32_t* first,
                                                  int taps, _VDGrayImage* image, int outWidth);
VXCAM_EXPORT void vdResampleHorizontalGrayFixedInPlace(const int32_t* weights, const int32_t* first,
                                                       int taps, _VDGrayImage* image, int outWidth);
VXCAM_EXPORT void vdResampleHorizontalGrayRect(const double* weights, const int32_t* first,
                                               int taps, const _VDGrayImage* source,
                                               _VDGrayImage* destination, const _VDRect* rect);
VXCAM_EXPORT void vdResampleHorizontalRGBInPlace(const double* weights, const int32_t* first,
                                                 int taps, _VDRGBImage* image, int outWidth);
VXCAM_EXPORT void vdResampleVerticalGrayInPlace(const double* weights, const int32_t* rowOffsets,
                                                int taps, _VDGrayImage* image, const _VDRect* rect);
VXCAM_EXPORT void vdResampleVerticalGrayInPlaceUp(const double* weights, const int32_t* rowOffsets,
                                                  int taps, _VDGrayImage* image,
                                                  const _VDRect* rect);
VXCAM_EXPORT void vdResampleVerticalGrayFixedInPlace(const int32_t* weights,
                                                     const int32_t* rowOffsets, int taps,
                                                     _VDGrayImage* image, const _VDRect* rect);
VXCAM_EXPORT void vdResampleVerticalGray(const double* weights, const int32_t* rowOffsets, int taps,
                                         const _VDGrayImage* source, _VDGrayImage* destination);
VXCAM_EXPORT void vdResampleVerticalRGB(const double* weights, const int32_t* rowOffsets, int taps,
                                        const _VDRGBImage* source, _VDRGBImage* destination);

// To the destination's size, which may be any. `mode` is a VDResampleMode.
VXCAM_EXPORT int vdResampleGray(const _VDGrayImage* source, _VDGrayImage* destination, int mode);
// These two use the source's rows as their work area, unless the destination is wider. The second
// keeps its window at 2 / scale samples also when it enlarges.
VXCAM_EXPORT int vdResampleRGB(_VDRGBImage* source, _VDRGBImage* destination, int mode);
VXCAM_EXPORT int vdResampleGrayTriangle(_VDGrayImage* source, _VDGrayImage* destination);

// Shrink an image into its own top left; its size and row length stay as they are.
VXCAM_EXPORT int vdResampleGrayInPlace(_VDGrayImage* image, _VDResampleTable* table, int width,
                                       int height);
VXCAM_EXPORT int vdResampleGrayFixedInPlace(_VDGrayImage* image, _VDResampleTable* table, int width,
                                            int height);
// The window starts at (x0, y0) and ends *before* row y1; the table gives its width.
VXCAM_EXPORT int vdCropResampleRGBFixedInPlace(_VDRGBImage* image, const _VDRect* window,
                                               _VDResampleTable* table, int width, int height);

// Writes only `rect` of the source scaled to `outWidth` with its aspect kept. Rectangles may be
// rendered in any order.
VXCAM_EXPORT int vdResampleGrayRect(const _VDGrayImage* source, _VDGrayImage* destination,
                                    _VDResampleTable* table, int outWidth, const _VDRect* rect);

// In every row, reduces the groups of five samples that start at 1, 6, ... (below n, and as far as
// the row holds them) to groups of four at 0, 4, ...
VXCAM_EXPORT void vdShrinkRowsFiveToFour(_VDGrayImage* image, int n);

VXCAM_END_C
