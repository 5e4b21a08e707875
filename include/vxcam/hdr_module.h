// "hdr": merges exposures of one scene, and suggests which to take.
#pragma once

#include "vxcam/camera_image.h"
#include "vxcam/camera_module.h"

VXCAM_BEGIN_C

// Our own engine reads each plane where the frame places it, laid out any way that fits
// (camera_image.h), and within its width and height: row padding and spare scanlines
// take no part in the merge, the advice or the choice of exposures, and are not written. An odd
// width or height is merged as it is, and an output's rows of pairs are written up to their own
// width, which may end at the even width below the luma's. The last column of an odd width has no
// pair that is merged: an output's rows that hold half of its pair, or all of it, end in the pair
// before it again, and a row of pairs that an output declares for the odd row of an odd height,
// which has no pairs of its own, is the last row of pairs again. The engine reads each row of pairs
// as wide as a row of luma, of an odd width half a pair past the pairs: a frame whose rows of pairs
// lie closer than that, the pairs alone at a stride of just those bytes, is read from a copy.
enum {
  kHdrProcessImage = 0,          // S, bracket: the engine chooses which exposures to merge
  kHdrProcessImageAnalyzed = 1,  // S, burst
  kHdrAnalyzeImage = 2,          // S, analysis
};

// This HDR type selects the device's HDR library; any other, our own engine. The library reads a
// burst of dark, light and reference frame and writes the output, all four with the dark frame's
// picture (width and height), stride and scanlines, each as one block from its luma's base (offset
// 0): the chroma directly behind the luma's scanlines, at the luma's stride, with at least half as
// many scanlines (rounded down). A burst of which a frame or the output shows a picture of another
// size, or is laid out otherwise, also one block at another stride or number of scanlines than the
// dark frame's, gets kHdrFailed, with nothing read or written. Only the output's picture is
// written, its rows of pairs up to their own width, which may end at the even width below the
// luma's: where the library fails, it gets the reference's picture, with kHdrFailed. The library
// writes half of the last pair of an odd width, which is kept where each frame holds it; an
// output's rows that hold all of it, or where a frame holds the pairs alone its half, end in the
// pair before it again (a picture one pixel wide, with none before, in neutral chroma, 128), or
// where the library fails in the reference's own rows, as far as they go, and then so; a row of
// pairs that the output declares for the odd row of an odd height is the last row of pairs again,
// or where the library fails the reference's own, where it declares one too. Its analysis reads
// each plane where the frame places it.
enum { kHdrTypeDeviceLibrary = 2 };

// The result of a burst or an analysis.
enum { kHdrSucceeded = 0, kHdrFailed = 1, kHdrNoLibrary = -1 };

// The type shares its bytes with the start of the dump prefix.
typedef union hdr_header_t {
  uint32_t type;
  char prefix[kCameraPrefixSize];
} hdr_header_t;

// The engine chooses by the reference which frames of a bracket to merge: the reference alone, or
// two of the three. rc 0 means that out holds their merge, which is tone mapped also when the
// reference stands alone, and so no plain copy of it. A chosen frame that the engine cannot
// register fails the bracket, and leaves rc and out as they were.
typedef struct hdr_bracket_t {
  camera_image_t* reference;
  camera_image_t* dark;
  camera_image_t* light;
  camera_image_t* out;
  int* rc;  // 0 on success, else untouched
} hdr_bracket_t;

typedef struct hdr_burst_t {
  hdr_header_t header;
  camera_image_t* frames;  // an array of `count` descriptors
  uint32_t count;
  camera_image_t* out;
  float ev[2];  // of frames 0 and 1
  int* rc;
} hdr_burst_t;
VXCAM_ASSERT_ABI32(offsetof(hdr_burst_t, rc) == 148);

// Our own engine suggests exposures from the share of samples that are nearly white (darker_ev, -3
// to 0) or nearly black (brighter_ev, 0 to 1): within about 35 levels of either end, the nearer the
// more. 0 and 0, with kHdrSucceeded, mean that too few are there for another exposure to add much.
// A well exposed frame gets it, and so may a dark one whose shadows stay clear of black, for
// brightness itself does not count. The choice of a bracket's frames is bolder, and may still take
// one. A frame that the engine refuses gets kHdrFailed.
typedef struct hdr_analysis_t {
  hdr_header_t header;
  camera_image_t* reference;
  float* darker_ev;    // out
  float* brighter_ev;  // out
  int* rc;
} hdr_analysis_t;
VXCAM_ASSERT_ABI32(offsetof(hdr_analysis_t, rc) == 140);

typedef union hdr_param_t {
  hdr_bracket_t bracket;
  hdr_burst_t burst;
  hdr_analysis_t analysis;
} hdr_param_t;
VXCAM_ASSERT_ABI32(sizeof(hdr_param_t) == 152);

VXCAM_EXPORT camera_module_t* init_vx_hdr_module(void);

VXCAM_END_C
