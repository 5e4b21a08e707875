// The numbered points of a face. Left and right are as seen on an upright picture.
#pragma once

#include <array>
#include <span>

#include "vxcam/beauty.h"

namespace vxcam::beauty {

inline constexpr int kDetectedLandmarks = 62;  // the slots that the landmark kit fills

// Indexed by slot. A point with a coordinate of 0 counts as absent.
using Landmarks = std::array<FbPoint, kFbLandmarkSlots>;

enum class Eye { kLeft, kRight };
inline constexpr Eye kBothEyes[] = {Eye::kLeft, Eye::kRight};

// Four slots from an eye's left corner to its right one.
using LidSlots = std::array<uint8_t, 4>;

struct EyeSlots {
  constexpr int left_corner() const { return upper_lid.front(); }
  constexpr int right_corner() const { return upper_lid.back(); }

  LidSlots upper_lid;
  LidSlots lower_lid;
  uint8_t first_derived;  // where the points of its make-up mesh begin: see eye_mesh.h
};

constexpr EyeSlots SlotsOf(Eye eye) {
  return eye == Eye::kLeft ? EyeSlots{{15, 16, 17, 12}, {15, 14, 13, 12}, 100}
                           : EyeSlots{{18, 19, 20, 21}, {18, 23, 22, 21}, 150};
}

inline constexpr uint8_t kEyeContours[] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

inline constexpr uint8_t kMouthLeftCorner = 32;
inline constexpr uint8_t kMouthRightCorner = 38;
inline constexpr uint8_t kOuterLips[] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
inline constexpr uint8_t kInnerLips[] = {62, 63, 64, 65, 66, 67};  // found by the beautifier

// Where a line across the mouth meets the edges of the lips, from the top.
struct MouthColumn {
  uint8_t outer_top;
  uint8_t inner_top;
  uint8_t inner_bottom;
  uint8_t outer_bottom;
};
inline constexpr MouthColumn kMouthColumns[] = {
    {33, 62, 65, 42}, {35, 63, 66, 41}, {37, 64, 67, 40}};

constexpr bool IsPresent(FbPoint point) { return point.x != 0 && point.y != 0; }

// A copy of the face's points, limited to +-kMaxCoordinate. The other slots are 0.
Landmarks LoadLandmarks(const FbFace& face);

// True when the eyes and lips lie in the image and some detected point is present.
bool FbLandmarksInImage(const Landmarks& landmarks, int width, int height);

// The detected points, turned about the centre of the face's rectangle until the line between
// its eye squares (without them: its roll) is level. The other slots are 0. The rectangles must
// be in the landmarks' coordinates: see FbCopyScaledFace.
Landmarks FbFaceUprightLandmarks(const FbFace& face, const Landmarks& landmarks);

// True when the eyes of upright landmarks are in order: each lid runs from left to right, upper
// lids lie above lower ones, and the left eye lies left of the right one.
bool FbLandmarksOrdered(const Landmarks& upright);

// The box around the given slots (at least one), cut to the image. Its size is 0 or less when it
// lies outside.
FbRect FbLandmarkBounds(int image_width, int image_height, std::span<const uint8_t> slots,
                        const Landmarks& landmarks);

// Where each of two curves along the mouth crosses the line between slots i and j, which lie
// across it. A crossing is written only if it lies strictly between the two, both being present.
void FbCurveCrossings(const Landmarks& landmarks, int i, int j, std::span<const FbPoint> curve_a,
                      std::span<const FbPoint> curve_b, FbPoint& crossing_a, FbPoint& crossing_b);

}  // namespace vxcam::beauty
