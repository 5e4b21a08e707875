// The age and gender kit: classifies each face that the caller describes.
//
// Classify an image's faces in one call, then read the results by their order. A classifier takes
// all its memory from its heap, never logs, and is used by one thread at a time.
#pragma once

#include "engines/face/kit/factory.h"
#include "vxcam/fb_types.h"

namespace vxcam::face {

inline constexpr int32_t kFaUndecided = 0;  // age or gender
inline constexpr int32_t kFaInfant = 1;     // up to 2 years; has no gender
inline constexpr int32_t kFaChild = 2;      // 3 to 9 years
inline constexpr int32_t kFaAdult = 4;
inline constexpr int32_t kFaMale = 8;
inline constexpr int32_t kFaFemale = 16;

inline constexpr uint32_t kFaAgeAndGender = 3;

enum class FaMode : int32_t {
  kTracking = 0,  // a face is judged by its last ten calls
  kStill = 1,
};

struct FaParams {
  int32_t size = sizeof(FaParams);
  uint32_t max_faces = 0;
  FaMode mode = FaMode::kStill;
};

// In pixels of the image.
struct FaFaceInput {
  int32_t size = sizeof(FaFaceInput);
  FbRect rect = {};
  FbPoint eyes[2] = {};  // left and right in the upright picture; a coordinate of 0 is unknown
  int32_t id = 0;
};
static_assert(sizeof(FaParams) == 12 && sizeof(FaFaceInput) == 40);

struct FaClassifier;

// A null argument or an index past the last call's faces gives kFbBadArgument; a classifier with
// room for no face gives kFbFailed. Confidences run from 0 to 100.
struct FaClassifierOps {
  FbStatus (*destroy)(FaClassifier* classifier);
  // Forgets every face. After a failure there is room for none.
  FbStatus (*set_params)(FaClassifier* classifier, const FaParams* params);
  // `image` is gray. Moves the faces' eyes onto their pupils. A face without eyes, or too near the
  // border, is passed over. Both age and gender are judged whatever `features` says.
  FbStatus (*classify)(FaClassifier* classifier, uint32_t features, FaFaceInput* faces,
                       uint32_t count, const FbImage* image);
  FbStatus (*unsupported)(FaClassifier* classifier);
  FbStatus (*get_age)(FaClassifier* classifier, uint32_t index, int32_t* code, int32_t* confidence);
  FbStatus (*get_gender)(FaClassifier* classifier, uint32_t index, int32_t* code,
                         int32_t* confidence);
};

struct FaClassifier {
  const FaClassifierOps* ops;
};

// 0 for a face that the last call passed over, else 1.
FbStatus FaIsFaceClassified(FaClassifier* classifier, uint32_t index, int32_t* classified);

struct FaInfo : FaceKitInfo {
  uint32_t version;  // a byte for each of its four numbers
  uint32_t interface_version;
  const char* build_date;
  const char* version_text;
};
VXCAM_ASSERT_ABI32(sizeof(FaInfo) == 20);

struct FaKit;

// `create` gives a classifier for 20 still faces; `create_with_params` gives kFbUnsupported.
using FaFactory = FaceKitFactory<FaInfo, FbStatus(const FaKit*, FbHeap*, FaClassifier**),
                                 FbStatus(const FaKit*, FbHeap*, const FaParams*, FaClassifier**)>;

struct FaKit {
  const FaFactory* factory;
};
const FaKit* FaGetFactory();

}  // namespace vxcam::face
