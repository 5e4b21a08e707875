// The face detector: finds faces at any roll and in three views, in still pictures and in video.
//
// A detector runs on its caller's thread, takes no lock and is used by one thread at a time; a
// still detection also classifies windows on up to three short-lived threads, and finds what it
// would find alone. All of its memory comes from the heap that it was created with, which must
// outlive it, and is taken on the caller's thread. Positions are pixels of the image passed in;
// angles are whole degrees, and positive rolls are clockwise.
#pragma once

#include "vxcam/fb_types.h"

VXCAM_BEGIN_C

// Beside the FbStatus codes.
enum { kFdNoFace = -5 };

// FdParams.flags. Those marked "fixed" cannot change once a picture has been searched: a record
// that would change one is still taken, without an error, but its whole flags word is ignored.
enum {
  kFdFlagVideo = 0x1,               // track faces from frame to frame; fixed
  kFdFlagColour = 0x2,              // search only where there is skin colour
  kFdFlagAdaptiveInterval = 0x4,    // video: scan less often while faces are tracked
  kFdFlagConfirmAtOnce = 0x8,       // video: report a face from its first frame
  kFdFlagKeepFittedShape = 0x10,    // video: a missed face need not stay square
  kFdFlagAngleHint = 0x20,          // turn the rolls by FdImage.angleHint; fixed
  kFdFlagSizeRange = 0x40,          // video: prefer the sizes of the tracked faces
  kFdFlagAngleRing = 0x80,          // video: prefer the rolls of the tracked faces
  kFdFlagCreateReturnsOne = 0x100,  // creation succeeds with 1 instead of 0
  kFdFlagConfidence = 0x200,        // fill FdFace.confidence; JuxHdr1 only
  kFdFlagEyeScores = 0x400,         // find and score the eyes; JuxHdr1 in video only
  kFdFlagEyes = 0x800,              // find the eyes and refine the roll
  kFdFlagFixedBaseRoll = 0x2000,    // video: do not follow a turning camera
  kFdFlagNoHalfProfiles = 0x8000,   // fixed
  kFdFlagSecondPass = 0x10000,      // look again, with lifted shadows, when nothing is found
  kFdFlagNoProfiles = 0x20000,      // fixed
};

// Ends FdParams.rolls.
enum { kFdRollsEnd = 8191 };

// Only the fields that `size` covers are read. Zero gives a field its default. A value outside a
// range marked "refused" fails the record with kFbBadArgument; the other ranges are limits that a
// value is brought within.
typedef struct FdParams {
  uint32_t size;  // of this record in bytes, 1 ... 8191
  uint32_t flags;
  uint32_t minFaceSize;
  uint32_t maxFaceSize;
  uint32_t regionWidthPercent;   // of the centred region that is searched, up to 100; refused
  uint32_t regionHeightPercent;  // the same
  uint32_t maxFacesKept;         // video
  // The rolls to search: multiples of 30 or 45 in -150 ... 180. Read at creation only.
  const int16_t* rolls;
  uint32_t scanInterval;  // video: most frames between full scans, up to 10 (0: 5)
  uint32_t smoothing;     // video: 0 ... 100; refused
  int32_t tolerance;      // -100 (fewest false faces) ... 100 (fewest missed faces); refused
  uint32_t maxDetections;
  int32_t effortBias;      // -100 (fastest) ... 100 (densest search); refused
  uint32_t checkMinWidth;  // the faces that get eyes and a confidence
  uint32_t checkMaxWidth;
  int32_t missLimit;         // video: frames that a missed face may stay, 0 ... 30 (0: 7)
  int32_t holdFrames;        // video: frames that a size range or roll outlives its face, 0 ... 30
  uint32_t minScanInterval;  // video: up to scanInterval
} FdParams;
VXCAM_ASSERT_ABI32(sizeof(FdParams) == 72);

// Pixel layouts. `pixels` is the first byte of the picture unless "plane array" is said: then it
// points to an array of plane addresses, and half-width chroma planes have half the stride.
typedef uint32_t FdFormat;
enum {
  kFdFormatGray = 1,
  kFdFormatYuyv = 2,  // Y0 Cb Y1 Cr
  kFdFormatBgr = 3,
  kFdFormatUyvy = 4,  // Cb Y0 Cr Y1
  kFdFormatBgrx = 5,
  kFdFormatRgb = 6,
  kFdFormatYuv422SemiPlanar = 7,  // plane array
  kFdFormatYuv422 = 8,            // plane array or `planes`
  kFdFormatYuv420 = 9,            // plane array or `planes`
  kFdFormatYuv444Interleaved = 10,
  // One buffer: `height` rows of luma at `stride`, then Cb and then Cr, each height / 2 rows of
  // stride / 2 bytes (rounded down), which hold width / 2 samples.
  kFdFormatYuv420Contiguous = 11,
  kFdFormatYuv444InterleavedAlias = 12,
  kFdFormatYvyuReversed = 13,    // Y1 Cr Y0 Cb
  kFdFormatNv12Contiguous = 14,  // one buffer without row padding, whatever the stride says
  kFdFormatNv12 = 15,            // plane array or `planes`
  kFdFormatNv21Contiguous = 16,  // one buffer without row padding, whatever the stride says
  kFdFormatNv21 = 17,            // plane array or `planes`
};

typedef struct FdImagePlane {
  int32_t stride;  // bytes, at least a row; unlike FdImage.stride never negative (kFbBadArgument)
  const uint8_t* data;
} FdImagePlane;

// The picture to search. It is only read, and only during the call. The record may end after
// `pixels`, `angleHint` or `companion`.
typedef struct FdImage {
  uint32_t size;  // of this record in bytes
  int32_t width;
  int32_t height;
  int32_t stride;  // bytes; negative for rows that run upward. Must hold a row in every form.
  FdFormat format;
  const void* pixels;
  int32_t angleHint;                // the roll of the whole scene, with kFdFlagAngleHint
  const struct FdImage* companion;  // null or a full-size record; not searched
  FdImagePlane planes[3];           // used when `pixels` is null
} FdImage;
VXCAM_ASSERT_ABI32(sizeof(FdImage) == 56);

// Belongs to the detector, and is valid until its next detection, reset or destruction.
typedef struct FdFace {
  FbRect rect;
  int32_t reportRoll;
  int32_t weight;   // how clear the face is; at most 100 in a still picture
  uint32_t missed;  // video: 1 when the face was only tracked in this frame
  uint32_t id;
  int32_t presetValue;  // 128
  // Each of the four: 1 ... 100, 0 for undecided or not asked for, -1 for rejected.
  int32_t confidence;
  int32_t extraScore;  // the better eye's
  int32_t eyeScoreA;
  int32_t eyeScoreB;
  FbRect eyeRectA;  // the left one as the upright face is seen; width 0 when not found
  FbRect eyeRectB;
  FbRect mouthRect;   // zero
  uint32_t reserved;  // zero
  int32_t age;        // zero
  int32_t reportYaw;  // 0, +-45 or +-90
} FdFace;
static_assert(sizeof(FdFace) == 112, "28 words");

// What video frames cost, in any one unit. Ignored unless both values are set.
typedef struct FdFrameTiming {
  uint32_t reserved0;
  uint32_t frameCost;  // of the previous frame
  uint32_t costBudget;
  uint32_t reserved1;
  uint32_t noConversion;  // not supported: must be 0
} FdFrameTiming;

// Asks how strongly a box shows a face, judged by its eyes.
typedef struct FdDetectExRequest {
  uint32_t reserved;
  const FdImage* image;
  const FdImage* smallImage;  // null, or the same scene at a lower resolution
  const FbRect* rect;         // in `image`
  int32_t angle;              // -179 ... 180
} FdDetectExRequest;
VXCAM_ASSERT_ABI32(sizeof(FdDetectExRequest) == 20);

enum {
  kFdProgressBegin = 0,  // value: the total work
  kFdProgressStep = 1,   // value: work just done
  kFdProgressEnd = 2,
};

// A non-zero answer ends the detection with kFbAborted. Must not call into the detector.
typedef int32_t (*FdProgressFn)(void* user, int32_t phase, int32_t value);

typedef struct FdDetector FdDetector;
typedef struct FdDetectorOps {
  void (*destroy)(FdDetector* detector);
  // kFbOk when there are faces, kFdNoFace when there are none. `progress` may be null.
  FbStatus (*detectStill)(FdDetector* detector, const FdImage* image, FdProgressFn progress,
                          void* user);
  // The face after `previous`, the first for null, and null after the last.
  FdFace* (*nextFace)(FdDetector* detector, FdFace* previous);
  uint32_t (*getVersion)(FdDetector* detector);
  // JuxHdr1: `out` is an int32_t that receives 1 ... 100, 0 (no evidence) or -1 (not eyes).
  // FdDetectorCreate: kFbUnsupported; `out` is an FdFace* that is cleared.
  FbStatus (*detectEx)(FdDetector* detector, const FdDetectExRequest* request, void* out);
  // Forgets all faces.
  FbStatus (*reset)(FdDetector* detector);
  // detectStill with an optional timing record.
  FbStatus (*detectFrame)(FdDetector* detector, const FdImage* image, FdProgressFn progress,
                          void* user, const FdFrameTiming* timing);
  // How the primary face is chosen. Only mode 0 is supported: large, central and clear.
  FbStatus (*setMode)(FdDetector* detector, int32_t mode);
  FdFace* (*getPrimaryFace)(FdDetector* detector);
  // A refused record changes nothing. A null one keeps the parameters in force and gives kFbOk.
  FbStatus (*setParams)(FdDetector* detector, const FdParams* params);
} FdDetectorOps;
struct FdDetector {
  const FdDetectorOps* ops;
};

// The beautifier's detector. It only borrows the heap. `params` may be null.
VXCAM_EXPORT FbStatus FdDetectorCreate(FbHeap* heap, const FdParams* params, FdDetector** out);

// The HDR engine's detector, which steps twice as far across the picture. It releases the heap
// when it is destroyed, and when its creation fails for whatever reason.
VXCAM_EXPORT FbStatus JuxHdr1(FbHeap* heap, const FdParams* params, FdDetector** out);

// Lays out a heap for JuxHdr1 in a block of at least 128 KiB that stays the caller's.
VXCAM_EXPORT FbStatus JuxHdr2(void* memory, uint32_t size, FbHeap** out);

VXCAM_END_C
