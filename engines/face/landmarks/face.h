// What the detector knows of one face.
#pragma once

#include "engines/common/heap.h"
#include "engines/face/landmarks/shape.h"

namespace vxcam::face::landmarks {

inline constexpr int kGlobalModes = 6;

// The state of the fit. When tracking, it is carried from one image to the next.
struct FfdFaceCache {
  int32_t angle;  // roll, 1/128 degree
  Shape shape;    // in the image
  int32_t global_modes[kGlobalModes];
  int32_t value1;
  int32_t value2;
  int32_t score;  // the coarsest level's appearance error; 0 for none
  int32_t coefs1[12];
  int32_t coefs2[24];
  int32_t coefs3[36];
};

enum class FaceState { kIncomplete, kFitted, kOnlyPlaced };

struct FfdFace {
  FfdFaceInput description;
  int32_t mode_weights[2] = {};  // from the last description that had both eyes
  FfdFaceCache cache = {};
  FaceState state = FaceState::kIncomplete;

  // The results, in whole pixels and degrees.
  FbPoint points[kLandmarkCount] = {};
  int32_t roll = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;

  int age = 0;  // images since it was last added
  HeapPtr<FfdFace> next;
};

constexpr bool IsGiven(FbPoint point) { return point.x != 0 && point.y != 0; }
constexpr bool HasEyes(const FfdFaceInput& face) {
  return IsGiven(face.eyes[0]) && IsGiven(face.eyes[1]);
}

constexpr int32_t YawWeight(const FfdFaceInput& face) {
  return std::clamp(face.mode_weights[0], -20, 20);
}

// A caller's point in whole pixels, brought into the range of a shape.
constexpr Point GivenPixel(FbPoint point) {
  return BoundedPoint(int64_t{point.x} * kOneQ10, int64_t{point.y} * kOneQ10) / kOneQ10;
}

}  // namespace vxcam::face::landmarks
