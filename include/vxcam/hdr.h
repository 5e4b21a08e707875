// The HDR engine: a darker and a brighter exposure in, one aligned, deghosted, tone-mapped picture
// out.
//
// An engine serves one call at a time, from any thread, and spreads its work over four short-lived
// threads of its own; separate engines share nothing. All of its memory comes from its heap.
#pragma once

#include "vxcam/fb_types.h"

VXCAM_BEGIN_C

// Beside the FbStatus codes.
enum {
  kHdrBadFormat = -7,
  kHdrBadSize = -10,
  kHdrExposureOutOfRange = -101,
  kHdrNothingRegistered = -103,
  kHdrNoToneRange = -104,  // a frame of one flat level cannot be merged
};

typedef struct HdrVersionInfo {
  uint32_t size;
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
  uint32_t build;
  uint32_t reserved0;
  uint32_t api_version;  // major << 16 | minor
  const char* build_date;
  uint32_t reserved1;
  const GT_FMT* formats;  // those accepted, ended by 0
} HdrVersionInfo;
VXCAM_ASSERT_ABI32(sizeof(HdrVersionInfo) == 40);

enum {
  kHdrModeSingleShot = 1,
  // Frames alternate dark and light. The result is the picture without a tenth of its width and
  // height, planar for semi-planar input, and smoothed against the result before it.
  kHdrModeContinuous = 2,
};
enum { kHdrExposureNone = 0, kHdrExposureTable = 1, kHdrExposureRange = 2 };
// Bits that a call does not use are ignored.
enum {
  kHdrFlagFaces = 0x1,        // let faces steer the choice of frames and the merge
  kHdrFlagStretch = 0x2,      // process only: stretch the contrast of interleaved YUV frames
  kHdrFlagFaceBoxes = 0x100,  // process only: outline the faces in the result
};

// Both limits belong to the range.
typedef struct HdrRange {
  int32_t low;
  int32_t high;
} HdrRange;

// What create_engine is asked for; a field outside its rule fails it with the code named.
typedef struct HdrConfig {
  uint32_t size;  // sizeof(HdrConfig), else kFbBadStructSize
  uint32_t mode;  // a kHdrMode value, else kFbBadArgument
  GT_FMT format;  // one of HdrVersionInfo.formats, else kHdrBadFormat
  // In pixels, both at least 64, else kHdrBadSize, and width x height at most INT32_MAX, else
  // kFbNoMemory. Every frame has this size.
  uint32_t width;
  uint32_t height;
  // A kHdrExposure value: what the HdrExposure given with a frame is checked against. None checks
  // nothing; table, the table's first and last entries with ranges A and B; range, range C. Another
  // value, or a range that it checks against which is {0, 0} or ends below its start, gives
  // kFbBadArgument.
  uint32_t exposure_type;
  const int32_t* exposure_table;  // read during the call only; its first entry not above its last
  uint32_t exposure_count;        // 0 (the table is not checked) ... 256
  // Narrowed to what the engine accepts at most: A to 250 ... 1,000,000, B to 20 ... 1000 and C to
  // -40 ... 160. They are checked before that: one that narrowing empties (A = {1, 100}) is taken,
  // and every frame given with an exposure record is then refused.
  HdrRange range_a;
  HdrRange range_b;
  HdrRange range_c;
  uint32_t flags;  // kHdrFlagFaces, which makes the engine look for faces; other bits are ignored
} HdrConfig;
VXCAM_ASSERT_ABI32(sizeof(HdrConfig) == 60);

// A frame's exposure, in the caller's own units: the engine only compares it with the configured
// limits and uses it for nothing else. register_image refuses one that is outside them with
// kHdrExposureOutOfRange; without an exposure type, or without a record, nothing is checked.
typedef struct HdrExposure {
  int32_t type;         // the configuration's exposure_type
  int32_t value_a;      // within range A, for the table type
  int32_t table_value;  // within the table's first and last entries, for the table type
  int32_t value_b;      // within range B, for the table type
  int32_t value_c;      // within range C, for the range type
} HdrExposure;

// Called on the caller's thread: phase 0 with the total (100), 1 with the work done so far, and 2
// at the end. Answering non-zero in phase 0 or 1 ends the call with kFbAborted.
typedef int (*HdrProgressFn)(void* context, int phase, int value);

typedef struct HdrProcessParams {
  uint32_t size;           // sizeof(HdrProcessParams); not examined
  HdrProgressFn progress;  // or null
  void* context;
  uint32_t flags;  // kHdrFlag values
} HdrProcessParams;
VXCAM_ASSERT_ABI32(sizeof(HdrProcessParams) == 16);

// Which frames are worth merging.
enum {
  HDRE_EVAL_NO_HDR = 1,
  HDRE_EVAL_USE_DARK_AND_REF = 2,
  HDRE_EVAL_USE_REF_AND_LIGHT = 3,
  HDRE_EVAL_USE_DARK_AND_LIGHT = 4,
};

typedef struct HdrEngine HdrEngine;
typedef struct HdrEngineOps {
  void (*destroy)(HdrEngine* engine);
  // Suggests exposures relative to `image`: -3 ... 0 EV for the darker, 0 ... 1 for the brighter.
  FbStatus (*analyze_image)(HdrEngine* engine, const FbImage* image, float* dark_ev,
                            float* bright_ev);
  // Answers with an HDRE_EVAL code. `reserved` must be 0.
  FbStatus (*evaluate_image)(HdrEngine* engine, const FbImage* reference, uint32_t* eval,
                             uint32_t reserved);
  // Copies a frame in, the darker one first. In single-shot mode a third frame, or one after
  // `process`, starts a new set. `exposure` may be null. An engine of NV12 or NV21 takes frames of
  // either: their pairs are read in its order, not swapped, so the result's lie as the frames' did.
  // Give both frames of a set in one order.
  FbStatus (*register_image)(HdrEngine* engine, const FbImage* image, const HdrExposure* exposure);
  // `selector` picks the gentle (0) or the strong (1) tone mapping, `level` (0 ... 9) the added
  // saturation; `params` may be null. The result is the engine's, valid until its next call.
  // Aligning crops it: only semi-planar frames are enlarged to their full size again. A single-shot
  // set of one registered frame is not merged: that frame alone is tone-mapped.
  FbStatus (*process)(HdrEngine* engine, uint32_t selector, uint32_t level,
                      const HdrProcessParams* params, const FbImage** result);
} HdrEngineOps;
struct HdrEngine {
  const HdrEngineOps* ops;
};

typedef struct HdrLib HdrLib;
typedef struct HdrLibOps {
  const HdrVersionInfo* (*get_version)(HdrLib* lib);
  // The size of a block that serves one such engine; UINT32_MAX for a configuration that
  // create_engine refuses, or whose size does not fit 32 bits.
  uint32_t (*get_memory_size)(HdrLib* lib, const HdrConfig* config);
  // Lays out a heap in a block that stays the caller's.
  FbStatus (*create_heap)(HdrLib* lib, void* memory, uint32_t size, FbHeap** out);
  // A null heap means the C heap. The heap stays the caller's: neither destroy nor a failed
  // creation releases it.
  FbStatus (*create_engine)(HdrLib* lib, FbHeap* heap, const HdrConfig* config, HdrEngine** out);
} HdrLibOps;
struct HdrLib {
  const HdrLibOps* ops;
};

VXCAM_EXPORT HdrLib* HdrLibGet(void);

VXCAM_EXPORT extern const char HdrVersion[];

// Each stage's share, in bytes, of the figure that get_memory_size gives.
VXCAM_EXPORT uint32_t int_sizeof_AlignImages(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_ApplyHdr(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_AlgDeghost(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_crtMergeMap(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_crtGhostMap(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_deghostBlend(uint32_t ignored, const HdrConfig* config);
VXCAM_EXPORT uint32_t int_sizeof_AlgOverlay(uint32_t ignored, const HdrConfig* config);

VXCAM_END_C
