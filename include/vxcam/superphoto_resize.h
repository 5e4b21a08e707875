// The SuperPhoto engine's bilinear and nearest-neighbour resizes.
//
// The caller owns every image, and source and destination must not overlap. A null or empty image
// writes nothing. Rectangles are clipped to their image. Any thread may call; nothing is allocated.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// Bilinear, on `threads` threads; they return 0. A wider destination has its corner samples on the
// source's; otherwise the outer edges coincide. Destination rows are followed by `extraBytes`,
// which are set to 0. `extraRows` lie between luma and chroma, so only the chroma resize uses them.
VXCAM_EXPORT int vdResizeBilinear(const _VDGrayImage* source, _VDGrayImage* destination,
                                  int extraRows, int extraBytes, int threads);
// Faster, with coarser horizontal weights.
VXCAM_EXPORT int vdResizeBilinear3Rows(const _VDGrayImage* source, _VDGrayImage* destination,
                                       int extraRows, int extraBytes, int extraSourceBytes,
                                       int threads);
// Two planes of one size into the chroma of a semi-planar frame. Other formats are left alone.
VXCAM_EXPORT int vdResizeBilinearUV(const _VDGrayImage* u, const _VDGrayImage* v,
                                    _VDYUVImage* output, int extraRows, int extraBytes,
                                    int threads);

// Rows firstRow ... endRow - 1 only, with 8-bit weights: for a caller that runs its own threads.
VXCAM_EXPORT void vdResizeBilinearTablePar(const _VDGrayImage* source, _VDGrayImage* destination,
                                           int firstRow, int endRow);

// Bilinear in double precision, truncated.
VXCAM_EXPORT void vdResizeBilinearSimple(const _VDGrayImage* source, _VDGrayImage* destination);
// On int32 samples. Keeps the aspect: the picture sits at the top left, and the rest becomes 0.
VXCAM_EXPORT void vdResizeBilinearFit32(const _VDGrayImage* source, _VDGrayImage* destination);

typedef enum VDOrientation {
  VD_ORIENTATION_UPRIGHT = 1,
  VD_ORIENTATION_COUNTERCLOCKWISE = 2,
  VD_ORIENTATION_HALF_TURN = 4,
  VD_ORIENTATION_CLOCKWISE = 8,
} VDOrientation;

// Turns a rectangle of the source while resizing it. Other codes write nothing.
VXCAM_EXPORT void vdResizeBilinearRectOriented(const _VDGrayImage* source,
                                               _VDGrayImage* destination, const _VDRect* rect,
                                               int orientation);

// Output (x, y) is source (x * SW / DW, y * SH / DH), rounded down. "16" means 16-bit samples.
VXCAM_EXPORT void vdResizeNearest(const _VDGrayImage* source, _VDGrayImage* destination);
VXCAM_EXPORT void vdResizeNearest16(const _VDGrayImage* source, _VDGrayImage* destination);
VXCAM_EXPORT void vdResizeNearestRect(const _VDGrayImage* source, _VDGrayImage* destination,
                                      const _VDRect* from, const _VDRect* to);
VXCAM_EXPORT void vdResizeNearestRect16(const _VDGrayImage* source, _VDGrayImage* destination,
                                        const _VDRect* from, const _VDRect* to);
// Also measures the samples that it writes; both figures are 0 when there are none.
VXCAM_EXPORT void vdResizeNearestRectStats(const _VDGrayImage* source, _VDGrayImage* destination,
                                           const _VDRect* from, const _VDRect* to, float* variance,
                                           float* mean);

// From interleaved pixels to gray. The source's `width` is its row length in bytes; `from` counts
// pixels. Little-endian RGB565 gives 2R + G + 2B (0 ... 187); the others take one byte of four.
VXCAM_EXPORT void vdResizeNearestRectRGB565ToGray(const _VDGrayImage* source,
                                                  _VDGrayImage* destination, const _VDRect* from,
                                                  const _VDRect* to);
VXCAM_EXPORT void vdResizeNearestRectByte1(const _VDGrayImage* source, _VDGrayImage* destination,
                                           const _VDRect* from, const _VDRect* to);
VXCAM_EXPORT void vdResizeNearestRectByte2(const _VDGrayImage* source, _VDGrayImage* destination,
                                           const _VDRect* from, const _VDRect* to);

// Half-size images; an odd last column or row is not read. The first takes the mean of each 2 x 2
// block, as far as both images reach. The second filters with [1 3 3 1], ignores the destination's
// size, and stores height / 2 rows of width / 2 bytes.
VXCAM_EXPORT void vdDownscaleHalf(const _VDGrayImage* source, _VDGrayImage* destination);
VXCAM_EXPORT void vdPyramidDownHalf(const _VDGrayImage* source, _VDGrayImage* destination);

// Output (x, y) is source (2x, 2y), as far as both images reach.
VXCAM_EXPORT void vdDecimateGrayHalf(const _VDGrayImage* source, _VDGrayImage* destination);
// The same for NV21 or NV12 frames: each record describes the luma, which the chroma pairs follow.
VXCAM_EXPORT void vdDecimateNV21Half(const _VDGrayImage* source, _VDGrayImage* destination);

VXCAM_END_C
