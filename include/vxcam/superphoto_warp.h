// The SuperPhoto engine's warps of gray images.
//
// Matrices are stored row by row and act on (x, y, 1), in pixels. `toSource` maps a destination
// position to the one that is sampled, and `toDestination` is its inverse. The caller owns every
// image, and no two may overlap. Any thread may call; nothing is allocated.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// These six write only the pixels whose source lies inside the image, and only within `rect`
// (clipped; null means everywhere). They return 0, or -1 with nothing written when a matrix is not
// finite, mirrors the image or turns it by 90 degrees or more.

// Bilinear, truncated. Pixels written are cleared in `mask`, if there is one. All have one size:
// a mask of another one is refused with -1.
VXCAM_EXPORT int vdWarpAffineGray(const _VDGrayImage* source, _VDGrayImage* destination,
                                  _VDGrayImage* mask, const float toSource[6],
                                  const float toDestination[6], const _VDRect* rect);
// The same without the last row, and with 0 wherever the two matrices disagree about coverage.
VXCAM_EXPORT int vdWarpAffineGrayWhole(const _VDGrayImage* source, _VDGrayImage* destination,
                                       const float toSource[6], const float toDestination[6]);
// Copies the nearest sample.
VXCAM_EXPORT int vdWarpAffineGrayNearestClipped(const _VDGrayImage* source,
                                                _VDGrayImage* destination, const float toSource[6],
                                                const float toDestination[6], const _VDRect* rect);

// Nearest samples into int32 images. A mask may have any resolution; a null one is 0 throughout.
// Stores sample * 65536 where the mask is 0.
VXCAM_EXPORT int vdWarpAffineMaskedQ16(const _VDGrayImage* source, _VDGrayImage* destination,
                                       const _VDGrayImage* mask, const float toSource[6],
                                       const float toDestination[6], float unusedGain,
                                       const _VDRect* rect);
// Adds w to `weights` and sample * gain * w to `sums`, where w is (5 - mask) * 255 on a source
// pixel and falls to half of that between four. Mask levels above 5 count as 5, which weighs 0.
VXCAM_EXPORT int vdWarpAffineAccumulateWeighted(const _VDGrayImage* source, _VDGrayImage* sums,
                                                _VDGrayImage* weights, const _VDGrayImage* mask,
                                                const float toSource[6],
                                                const float toDestination[6], float gain,
                                                const _VDRect* rect);
// Adds 1 to `counts` and the sample to `sums`.
VXCAM_EXPORT int vdWarpAffineAccumulateCount(const _VDGrayImage* source, _VDGrayImage* sums,
                                             _VDGrayImage* counts, const _VDGrayImage* unusedMask,
                                             const float toSource[6], const float toDestination[6],
                                             float unusedGain, const _VDRect* rect);

// The remaining warps write every pixel and return 0.

// Stores w = vdSubpixelWeight(position) and nearest sample * w in `rect` of two int32 images.
// Positions are clamped to the source.
VXCAM_EXPORT int vdWarpAffineSubpixelWeighted(const _VDGrayImage* source, _VDGrayImage* values,
                                              _VDGrayImage* weights, const float toSource[6],
                                              const float* unusedToDestination,
                                              const _VDRect* rect);
// 255 on a pixel, falling to 62 halfway between four.
VXCAM_EXPORT int vdSubpixelWeight(float x, float y);

// The nearest sample, with the source's borders repeated, on `threads` threads.
VXCAM_EXPORT int vdWarpAffineNearestGray(const _VDGrayImage* source, _VDGrayImage* destination,
                                         const float toSource[6], int threads);

// Bilinear through a homography whose ninth entry is 1, on bytes or int32 samples. A pixel becomes
// 0 unless the source holds all four neighbours of its position.
VXCAM_EXPORT int vdWarpPerspectiveGray(const _VDGrayImage* source, _VDGrayImage* destination,
                                       const float toSource[8]);
VXCAM_EXPORT int vdWarpPerspectiveGray32(const _VDGrayImage* source, _VDGrayImage* destination,
                                         const float toSource[8]);

// A grid holds one 3 x 3 matrix for each of its cells, row by row.

// Rewrites each frame's grids between the reference and the frame as grids between the output and
// the frame. The output shows the reference's inclusive rectangle at one scale that fits both
// axes. An empty output or rectangle, or a reference that is no frame, changes nothing.
VXCAM_EXPORT void vdMapFrameGridsToOutput(float* const* fromFrameGrids, float* const* toFrameGrids,
                                          int cellColumns, int cellRows, int x0, int x1, int y0,
                                          int y1, int outputWidth, int outputHeight, int frames,
                                          int reference);

// Maps the image's border through the grid. If no side moves inward by more than tolerance / 2 of
// the image, narrows the inclusive running bounds to it and returns 1; otherwise returns 0.
VXCAM_EXPORT int vdUpdateCommonValidRect(const float* grid, int cellColumns, int cellRows,
                                         int width, int height, int* left, int* right, int* top,
                                         int* bottom, float tolerance);

VXCAM_END_C
