// The band workers of the SuperPhoto engine's range denoisers, and its bilateral row splitters.
//
// The denoisers smooth the grid of even rows and columns in a few passes of falling spacing, and
// then rebuild every pixel from it. A worker runs one pass over one band. Any thread may call it,
// on disjoint bands at the same time; it keeps no state and allocates nothing. The caller owns all
// planes and tables. A job that lacks something its worker reads does nothing.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// A range table has 512 entries: entry 255 + d weighs a sample that is d above the unfiltered
// pixel. Luma weights are limited to 0 ... 100. The chroma workers' are limited to 0 ... 64 and
// must be symmetric; with a mask each of their tables is followed by a second one, for the mask
// bytes from 5 up.
typedef struct _VDRangeDenoiseJob {
  int32_t spacing;  // in pixels: even, 2 ... 1024
  int32_t rowStep;  // 2 for a pass over the grid; the final passes do not read it
  int32_t width;    // of the luma workers' planes
  int32_t height;
  const uint8_t* src;    // the previous pass's result; for chroma, the luma of the samples
  uint8_t* dst;          // not src; in a final pass it may be the guide, unless detail is added
  const uint8_t* guide;  // the unfiltered luma
  int32_t gridInput;     // 1 if only the grid of src holds values
  int32_t lumaWidth;     // for chroma: a whole multiple of chromaWidth
  int32_t firstRow;      // even
  int32_t endRow;        // exclusive; even, or the plane's height
  const int32_t* rangeLut;
  int32_t dstPad;  // bytes after each row of dst, in a final pass
  int32_t chromaWidth;
  int32_t chromaHeight;
  const uint8_t* uSrc;
  uint8_t* uDst;          // not uSrc; in the final pass it may be uGuide
  const uint8_t* uGuide;  // the unfiltered U
  const uint8_t* vSrc;
  uint8_t* vDst;
  const uint8_t* vGuide;
  const int32_t* uRangeLut;
  const int32_t* vRangeLut;
  float centreStrength;            // 0 ... 10
  int32_t weightMode;              // 0 (2 for the gamma pass) keeps more of the unfiltered pixel
  const _VDGrayImage* weightMask;  // may be null; brighter bytes smooth more
  float detailGain;
} _VDRangeDenoiseJob;
VXCAM_ASSERT_ABI32(sizeof(_VDRangeDenoiseJob) == 108);

// These write only the grid.
VXCAM_EXPORT void vdDenoiseLumaSamplePass(const _VDRangeDenoiseJob* job);
VXCAM_EXPORT void vdDenoiseChromaGridPass(const _VDRangeDenoiseJob* job);

// These read only the grid, and write every pixel. The gamma pass ignores the mask and applies the
// power 1.1 - 0.002 * detailGain; the detail pass, given a mask, sharpens by detailGain.
VXCAM_EXPORT void vdDenoiseLumaFinalPass(const _VDRangeDenoiseJob* job);
VXCAM_EXPORT void vdDenoiseLumaFinalPassGamma(const _VDRangeDenoiseJob* job);
VXCAM_EXPORT void vdDenoiseLumaFinalPassDetail(const _VDRangeDenoiseJob* job);
VXCAM_EXPORT void vdDenoiseChromaFinalPass(const _VDRangeDenoiseJob* job);

// The splitters narrow a record of 32-bit words to part `index` of `count`, and ignore `mode`.
// These take the last row from word 3, and store the part's first and last (-1 if it is empty) in
// words 4 and 3. The parts of the first overlap by eight rows.
VXCAM_EXPORT void vdSplitBilateralData(int index, int count, int mode, int32_t* record);
VXCAM_EXPORT void vdSplitWeightData(int index, int count, int mode, int32_t* record);
VXCAM_EXPORT void vdSplitRowsInclusive(int index, int count, int mode, int32_t* record);

// Narrows the first and end rows in words 6 and 7, then raises the end by six times word 11, but
// not beyond word 3.
VXCAM_EXPORT void vdSplitRowsExtended(int index, int count, int mode, int32_t* record);

VXCAM_END_C
