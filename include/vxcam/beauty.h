// The still face beautification engine.
//
// SfbEngine is the whole road: it finds faces, suggests parameters and retouches a frame in place.
// FbBeautifier is the layer beneath it, for a host that brings its own faces.
//
// An object serves one call at a time, from any thread; separate objects share nothing. Positions
// are in pixels, angles in degrees (clockwise), levels 0 (off) to 255. The Cb and Cr bytes of an
// NV21 frame are exchanged while a call runs, so nobody else may read the frame meanwhile.
#pragma once

#include "vxcam/fb_types.h"

VXCAM_BEGIN_C

// Feature b has bit 1 << b in a feature mask.
typedef enum FbFeature {
  kFbSkinSmoothing = 0,
  kFbEyeEnhancement = 1,
  kFbTeethWhitening = 2,
  kFbSkinTone = 3,
  kFbEyeEnlarging = 4,
  kFbSpotRemoval = 5,  // dims shine
  kFbFaceReshaping = 6,
  kFbEyeRings = 7,
  kFbCheekColor = 8,
  kFbEyelashes = 9,  // 9 to 14 need landmarks
  kFbEyeShadow = 10,
  kFbLipColor = 11,
  kFbEyeliner = 12,
  kFbLipLiner = 13,
  kFbLipSharpening = 14,
  kFbEyeCrescent = 15,
  kFbRedSpots = 16,
  kFbFeatureCount = 17,
} FbFeature;

typedef struct FbRgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
} FbRgb;

// ---- Parameters. Each feature's record begins with its own size, or with 0 when it is absent.

typedef struct FbLevelParams {
  uint32_t size;
  uint8_t level;
} FbLevelParams;

typedef struct FbSkinSmoothingParams {
  uint32_t size;
  uint8_t level;
  uint32_t option_a;  // low byte: 1 guards edges, 2 does not, 3 also softens
  uint32_t option_b;  // 1: the skin of the faces; 2: all skin
} FbSkinSmoothingParams;

typedef struct FbSkinToneParams {
  uint32_t size;
  uint8_t level;
  uint32_t curve_mode;  // 1 to 5
  uint32_t area_mode;   // 1: the faces; 2: all skin
  FbRgb color;
} FbSkinToneParams;

typedef struct FbEyeRingParams {
  uint32_t size;
  uint8_t level;
  uint32_t style;  // 1 to 5
} FbEyeRingParams;

typedef struct FbCheekParams {
  uint32_t size;
  uint8_t level;
  FbRgb color;
} FbCheekParams;

typedef struct FbEyelashParams {
  uint32_t size;
  uint8_t level;
  uint8_t upper_style;  // both 1 to 6
  uint8_t lower_style;
} FbEyelashParams;

typedef struct FbEyeShadowParams {
  uint32_t size;
  uint8_t level;
  uint8_t style;  // 1 to 4
  FbRgb colors[3];
} FbEyeShadowParams;

typedef struct FbLipParams {
  uint32_t size;
  uint8_t level;
  uint8_t style;
  FbRgb color;
} FbLipParams;

typedef struct FbStyleParams {
  uint32_t size;
  uint8_t level;
  uint8_t style;
} FbStyleParams;

enum {
  kFbOptionRunWithoutFaces = 1,
  kFbOptionKeepSmallFaces = 2,  // those under a fifth of the picture's longer side
};

typedef struct FbParams {
  uint32_t size;  // 192; or 80 and 84 (up to spot_removal) or 92 (up to face_reshaping)
  uint32_t options;
  uint32_t mode;  // 1 to 3: the skin smoothing's blend; anything else means 3
  FbSkinSmoothingParams skin_smoothing;
  FbSkinToneParams skin_tone;
  FbLevelParams teeth_whitening;
  FbLevelParams eye_enhancement;
  FbLevelParams eye_enlarging;
  FbLevelParams spot_removal;
  FbLevelParams face_reshaping;
  FbEyeRingParams eye_rings;
  FbCheekParams cheek_color;
  FbEyelashParams eyelashes;
  FbEyeShadowParams eye_shadow;
  FbLipParams lip_color;
  FbStyleParams eyeliner;  // style 1 to 6
  FbLipParams lip_liner;
  FbStyleParams lip_sharpening;  // style 1 to 3
  FbLevelParams eye_crescent;
  FbLevelParams red_spots;
  uint32_t reserved;
} FbParams;
static_assert(sizeof(FbParams) == 192 && offsetof(FbParams, face_reshaping) == 80 &&
                  offsetof(FbParams, lip_color) == 132,
              "FbParams has one layout on every machine");

// The engine's form of FbParams, one per face. Of each level and style only the low byte counts.
typedef struct SfbFaceParams {
  uint32_t skin_smoothing;
  uint32_t smoothing_option_b;
  uint32_t smoothing_option_a;
  uint32_t eye_enhancement;
  uint32_t teeth_whitening;
  uint32_t skin_tone;
  uint32_t skin_tone_area_mode;
  uint32_t skin_tone_curve_mode;
  FbRgb skin_tone_color;
  uint32_t eye_enlarging;
  uint32_t spot_removal;
  uint32_t face_reshaping;
  uint32_t eye_rings;
  uint32_t eye_ring_style;
  uint32_t cheek_color;
  FbRgb cheek_rgb;
  uint32_t eyelashes;
  uint32_t upper_lash_style;
  uint32_t lower_lash_style;
  uint32_t eye_shadow;
  uint32_t eye_shadow_style;
  FbRgb eye_shadow_colors[3];
  uint32_t lip_color;
  FbRgb lip_rgb;
  uint32_t eyeliner;
  uint32_t eyeliner_style;
  uint32_t lip_liner;
  FbRgb lip_liner_rgb;
  uint32_t lip_sharpening;
  uint32_t lip_sharpening_style;
  uint32_t eye_crescent;
  uint32_t red_spots;
} SfbFaceParams;
static_assert(sizeof(SfbFaceParams) == 136, "SfbFaceParams has one layout on every machine");

// ---- Faces

enum { kFbLandmarkSlots = 250 };  // 62 fitted points, then points that the engine derives

// 0 means undecided.
enum { kFbAgeInfant = 1, kFbAgeChild = 2, kFbAgeAdult = 4 };
enum { kFbGenderMale = 8, kFbGenderFemale = 16 };

typedef struct FbFace {
  uint32_t size;  // sizeof(FbFace); not examined: a record is always read whole
  int32_t id;     // distinct within a call, or 0 for every face
  FbRect rect;
  int32_t roll;
  int32_t yaw;
  FbRect eyes[2];      // squares around the eyes; all 0 when unknown
  FbRect mouth;        // likewise
  FbPoint* landmarks;  // the caller's, or null. analyze_faces adds the inner lips as slots 62 to 67
  int32_t landmark_count;  // slots behind `landmarks`
  int32_t age_code;
  int32_t gender_code;
} FbFace;
VXCAM_ASSERT_ABI32(sizeof(FbFace) == 96);

// Made by detect_faces and owned by the engine's heap, both point arrays included.
typedef struct SfbFace {
  int32_t id;
  FbRect rect;
  int32_t roll;
  int32_t yaw;
  FbPoint eyes[2];
  FbPoint mouth;
  // kFbLandmarkSlots points, or null. Of them the eyes (12 to 23) and the lips (32 to 43 and 62 to
  // 67) are a host's to edit: they override those of `landmarks`.
  FbPoint* raw_landmarks;
  int32_t landmark_count;
  uint32_t ready_features;  // a feature mask, from detect_landmarks
  FbPoint* landmarks;       // kFbLandmarkSlots + 1; the one at landmark_count: {age, gender code}
} SfbFace;
VXCAM_ASSERT_ABI32(sizeof(SfbFace) == 68);

// ---- The beautifier

// What became of each feature in one call.
typedef struct FbResult FbResult;
enum { kFbQueryErrors = -100, kFbQueryWarnings = 100 };
typedef struct FbResultOps {
  void (*release)(FbResult* result);
  // The status of the highest feature in `mask`.
  FbStatus (*get_status)(const FbResult* result, uint32_t mask);
  // The mask of the features with this status, or with any negative or any positive one.
  uint32_t (*query)(const FbResult* result, FbStatus status);
} FbResultOps;
struct FbResult {
  const FbResultOps* ops;
  FbHeap* heap;
  FbStatus statuses[kFbFeatureCount];
};
VXCAM_ASSERT_ABI32(sizeof(FbResult) == 76);

// Called on the caller's thread: stage 0 with the total work, 1 as work is done, 2 at the end.
// Returning non-zero cancels the call.
typedef int32_t (*FbProgressFn)(void* user, int32_t stage, int32_t value);

typedef struct FbToneLevels {
  uint32_t size;  // sizeof(FbToneLevels); not examined
  uint32_t brightness;
  uint32_t color;
} FbToneLevels;

typedef struct FbBeautifier FbBeautifier;
typedef struct FbBeautifierOps {
  // Ends by releasing the heap.
  void (*destroy)(FbBeautifier* beautifier);
  // Retouches `image` in place. `mode` is reserved: any value does the same. When `face_image` (a
  // reduced copy) is given, the faces' rectangles are in its coordinates. A negative `count` does
  // nothing and gives kFbNothingDone. `result` may be null; otherwise it receives an object for the
  // caller to release, whatever the status, or null when there is no memory for one.
  FbStatus (*process)(FbBeautifier* beautifier, uint32_t mode, const FbImage* face_image,
                      const FbImage* image, const FbFace* faces, int32_t count, FbResult** result,
                      FbProgressFn progress, void* user);
  // Analyses the faces once, by id, for later calls. `ranked_ids` is null or receives the ids,
  // the best face first.
  FbStatus (*analyze_faces)(FbBeautifier* beautifier, const FbImage* image, const FbFace* faces,
                            uint32_t count, uint32_t* ranked_ids);
  FbStatus (*set_params)(FbBeautifier* beautifier, const FbParams* params);
  // The mask of the features that an analysed face is ready for.
  FbStatus (*get_face_result)(FbBeautifier* beautifier, int32_t id, uint32_t* ready_features);
  // Fills one record per face, after judging the age and gender of those without landmarks.
  FbStatus (*get_default_params)(FbBeautifier* beautifier, const FbImage* image,
                                 const FbFace* faces, int32_t count, FbParams* params);
  // Brightens and colour-corrects the whole image, guided by its largest face.
  FbStatus (*apply_tone)(FbBeautifier* beautifier, const FbImage* image, const FbFace* faces,
                         uint32_t count, const FbToneLevels* levels);
  // Rates the image's brightness and colour, each 1 to 5.
  FbStatus (*compute_tone)(FbBeautifier* beautifier, const FbImage* image, const FbFace* faces,
                           uint32_t count, uint8_t* brightness, uint8_t* color);
} FbBeautifierOps;
struct FbBeautifier {
  const FbBeautifierOps* ops;
};

// The heap must outlive the beautifier; it need not be thread-safe.
VXCAM_EXPORT FbStatus FbBeautifierCreate(FbHeap* heap, const FbParams* params, FbBeautifier** out);

// ---- The engine. Images are at least 64 x 64.

typedef struct SfbEngine SfbEngine;
typedef struct SfbEngineOps {
  void (*destroy)(SfbEngine* engine);
  void (*free_faces)(SfbEngine* engine, SfbFace* faces, int32_t count);
  // Largest first; give the array back to free_faces. kFbNothingDone when there is no face, and
  // then `*faces` and `*count` are left as they were.
  FbStatus (*detect_faces)(SfbEngine* engine, const FbImage* image, SfbFace** faces,
                           int32_t* count);
  // `levels` is {brightness, colour}.
  FbStatus (*apply_tone)(SfbEngine* engine, const FbImage* image, const SfbFace* faces,
                         int32_t count, const uint32_t levels[2]);
  // Fits landmarks, age and gender, and analyses the faces: 1 to 100 of them. A face whose eyes
  // coincide or lie outside the image gets no landmarks.
  FbStatus (*detect_landmarks)(SfbEngine* engine, const FbImage* image, SfbFace* faces,
                               int32_t count);
  // Fills one record per face.
  FbStatus (*get_default_params)(SfbEngine* engine, const FbImage* image, SfbFace* faces,
                                 int32_t count, SfbFaceParams* params);
  // Retouches `image` in place: at most 100 faces, each with its own record when `per_face` is
  // set, else all with the first. Memory that runs short for any step of it, or of the search
  // for faces, gives kFbNoMemory, never a success with a step left out: the image may then be
  // retouched in part.
  FbStatus (*process)(SfbEngine* engine, const FbImage* image, SfbFace* faces, uint32_t count,
                      const SfbFaceParams* params, uint32_t per_face);
  // How faces are expected to be turned, -179 to 180.
  FbStatus (*set_rotation)(SfbEngine* engine, int32_t angle);
  FbStatus (*compute_tone)(SfbEngine* engine, const FbImage* image, const SfbFace* faces,
                           int32_t count, uint32_t* brightness, uint32_t* color);
} SfbEngineOps;
struct SfbEngine {
  const SfbEngineOps* ops;
};

// On the C heap, or on the caller's. Destroying the engine ends by releasing that heap, once; a
// failed creation leaves it alone.
VXCAM_EXPORT FbStatus SfbEngineCreate(SfbEngine** out);
VXCAM_EXPORT FbStatus SfbEngineCreate2(FbHeap* heap, SfbEngine** out);

// Always kFbUnsupported.
VXCAM_EXPORT FbStatus FbHeapCreate(void* memory, uint32_t size, FbHeap** out);

VXCAM_EXPORT extern const char FbVersion[];

VXCAM_END_C
