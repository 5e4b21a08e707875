// Frames placed on a common canvas by homographies: finding what two of them share, and rendering
// it.
//
// A matrix is 3 x 3, row by row. Canvas rectangles are x0, x1, y0, y1, with x1 and y1 as outer
// edges. Buffers belong to the caller, have no row padding and must not overlap. Everything runs on
// the caller's thread.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// A third coordinate of 0 counts as 1.
VXCAM_EXPORT void vdProjectPoint(const float matrix[9], int x, int y, float* outX, float* outY);
VXCAM_EXPORT void vdProjectPointF(const float matrix[9], float x, float y, float* outX,
                                  float* outY);

// `a` and `b` map two frames' positions to the canvas. The box around all eight corners.
VXCAM_EXPORT void vdGetCanvasBoundingBox(const float a[9], const float b[9], int widthA,
                                         int heightA, int widthB, int heightB, int* x0, int* x1,
                                         int* y0, int* y1);
// A large rectangle of frame A's aspect inside both frames. The time grows with the box's area.
VXCAM_EXPORT void vdFindCommonCropRect(const float a[9], const float b[9], int widthA, int heightA,
                                       int widthB, int heightB, int* x0, int* x1, int* y0, int* y1);
// Shrinks a box about its centre to width : height. The left or top loses the odd pixel.
VXCAM_EXPORT void vdCropRectToAspect(int width, int height, int* x0, int* x1, int* y0, int* y1);

enum { VD_WARP_NO_MEMORY = 66 };

// Render the canvas from (x0, y0) into an output of the source's size, at the scale that makes
// x1 - x0 fill its width. `toSource` maps the canvas to the source; what falls outside becomes 0.
// `areaRatio` receives the rectangle's area over the output's. Those that return int give 0.

// Three 16-bit samples. A null *output is allocated, for the caller to free(); if that fails the
// result is VD_WARP_NO_MEMORY.
VXCAM_EXPORT int vdWarpPerspectiveRGB16(const uint16_t* source, uint16_t** output, int width,
                                        int height, int* outWidth, int* outHeight,
                                        const float toSource[9], int x0, int x1, int y0, int y1,
                                        float* areaRatio);
VXCAM_EXPORT int vdWarpPerspectiveRGB24(const uint8_t* source, uint8_t* output, int width,
                                        int height, int* outWidth, int* outHeight,
                                        const float toSource[9], int x0, int x1, int y0, int y1,
                                        float* areaRatio);
// The fourth byte is always written as 255.
VXCAM_EXPORT int vdWarpPerspectiveRGBA(const uint8_t* source, uint8_t* output, int width,
                                       int height, int* outWidth, int* outHeight,
                                       const float toSource[9], int x0, int x1, int y0, int y1,
                                       float* areaRatio);
// Y0 U Y1 V pairs, blended or copied whole. An output row holds width / 2 pairs.
VXCAM_EXPORT void vdWarpPerspectiveYUYV(const uint8_t* source, uint8_t* output, int width,
                                        int height, const float toSource[9], int x0, int x1, int y0,
                                        int y1, float* areaRatio);
VXCAM_EXPORT void vdWarpPerspectiveYUYVNearest(const uint8_t* source, uint8_t* output, int width,
                                               int height, const float toSource[9], int x0, int x1,
                                               int y0, int y1, float* areaRatio);

// vdWarpPerspectiveYUYVNearest for 640 x 480 frames, worked out ahead into two process-wide tables.
// What falls outside repeats the source's first pair, as everything does before the first build.
// A build must not overlap any other call of these two.
VXCAM_EXPORT void vdBuildWarpMapTables(const float forTable1[9], const float forTable0[9], int x0,
                                       int x1, int y0);
// Any non-zero `table` means table 1.
VXCAM_EXPORT void vdApplyWarpMapTable(const uint32_t* source, uint32_t* output, int table);

VXCAM_END_C
