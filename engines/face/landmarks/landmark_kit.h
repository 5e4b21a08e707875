// The landmark kit: fits 62 points to each face that the caller describes.
//
// For each image: add its faces, process it, read the results by the order of adding. A detector
// takes all its memory from its heap, never logs, and is used by one thread at a time.
#pragma once

#include "engines/face/kit/factory.h"
#include "vxcam/fb_types.h"

namespace vxcam::face {

inline constexpr int kLandmarkCount = 62;

// Beside the common codes of FbStatus.
inline constexpr FbStatus kFfdUnsupportedFormat = -7;
inline constexpr FbStatus kFfdNoSuchFace = -102;
inline constexpr FbStatus kFfdFaceOutOfRange = -103;
inline constexpr FbStatus kFfdNotFitted = 102;  // the points are a placed mean shape

// Flags of FfdParams.
inline constexpr uint32_t kFfdTrustEyes = 1;  // the fitted eyes are moved onto the given ones
inline constexpr uint32_t kFfdTracking = 2;   // a face carries on from the last one with its id

struct FfdParams {
  uint32_t size = sizeof(FfdParams);
  uint32_t flags = 0;
  // 1 ... 4; anything else means 4. A face is never enlarged, so levels 1, 2, 3 and 4 run only
  // when its eyes are about 22, 29, 57 and 114 pixels apart.
  uint32_t levels = 0;
};

// In pixels of the image. A point with a coordinate of 0 is not given.
struct FfdFaceInput {
  int32_t size = sizeof(FfdFaceInput);
  FbRect rect = {};      // sides of at most 4096
  int32_t roll = 0;      // degrees clockwise, -179 ... 180; used when an eye is not given
  FbPoint eyes[2] = {};  // left and right in the upright picture; at most 2048 apart on each axis
  int32_t id = 0;
  FbPoint mouth = {};
  // Tenths of the starting shape's two modes. The first is the face detector's yaw, which is
  // clamped to -20 ... 20.
  int32_t mode_weights[2] = {};
};
static_assert(sizeof(FfdParams) == 12 && sizeof(FfdFaceInput) == 60);

struct FfdDetector;

// A null detector, a negative index or a missing argument gives kFbBadArgument where there is a
// status; an index past the end gives kFfdNoSuchFace.
struct FfdDetectorOps {
  void (*destroy)(FfdDetector* detector);
  FbStatus (*add_face)(FfdDetector* detector, const FfdFaceInput* input);
  int (*face_count)(const FfdDetector* detector);
  // Null when there is none. Processing may rewrite its width, roll, eyes and mouth.
  const FfdFaceInput* (*get_face)(const FfdDetector* detector, int index);
  // The index, or -1.
  int (*find_face)(const FfdDetector* detector, int32_t id);
  // Reads only the luma plane.
  FbStatus (*process)(FfdDetector* detector, const FbImage* image);
  // The points stay the detector's, and may lie outside the image. `count` may be null.
  FbStatus (*get_landmarks)(const FfdDetector* detector, int index, const FbPoint** points,
                            int32_t* count);
  // Any of the three may be null.
  FbStatus (*get_face_values)(const FfdDetector* detector, int index, int32_t* roll,
                              int32_t* value1, int32_t* value2);
  // Retires the current faces, as the first add_face after process does.
  void (*age_faces)(FfdDetector* detector);
  // Makes every tracked face start afresh.
  void (*clear_caches)(FfdDetector* detector);
};

struct FfdDetector {
  const FfdDetectorOps* ops;
};

struct FfdInfo : FaceKitInfo {
  uint32_t major, minor, revision, build;
  uint32_t reserved;
  uint32_t interface_version;
  const char* build_date;
  const char* description;
  const void* reserved_pointer;
  const GT_FMT* formats;  // those that `process` accepts, ending with 0
};
VXCAM_ASSERT_ABI32(sizeof(FfdInfo) == 44);

// Detectors come from `create_with_params`; `create` is null.
using FfdFactory = FaceKitFactory<FfdInfo, FbStatus(const void*, FbHeap*, FfdDetector**),
                                  FbStatus(FbHeap*, const FfdParams*, FfdDetector**)>;
const FfdFactory* FfdGetFactory();

}  // namespace vxcam::face
