// Level 1: finds the face's pose and rough shape with 37 points in a patch of 96 pixels.
#pragma once

#include "engines/face/landmarks/model.h"
#include "engines/face/landmarks/similarity.h"

namespace vxcam::face::landmarks {

// `pass` counts the fits of this face in this image, from 0. Leaves the global modes and the score
// in the face's cache.
void FfdFitLevel1(FfdFace& face, const Level1Model& model, ConstPlane patch, Shape& points,
                  int pass, bool tracking);

// The steps of the fit, which are trained one after the other.

// The point of the shape model that the alignment turns about.
inline constexpr Point kModelCentre = {48189, 44776};

// A shape as the first vectors of the shape model, laid over the patch.
struct GlobalPose {
  Alignment alignment;
  int32_t modes[kGlobalModes];
};

// On the first pass a face without mode weights starts from the mean shape.
GlobalPose StartingPose(const FfdFace& face, const Level1Model& model, const CoarseShape& shape,
                        int pass);

// Corrects the pose by what the appearance model cannot explain, and returns its shape.
CoarseShape TakeGlobalStep(const Level1Model& model, const Appearance& appearance,
                           GlobalPose& pose);

// The jaw's sides search across the patch, the chin up and down.
constexpr SearchGrid CoarseSearchGrid(int point) {
  return point >= 31 && point <= 33 ? SearchGrid{1, 3, 2} : SearchGrid{7, 1, 2};
}

// The points that one set of JointWeights moves. Its products are shifted by `shift`, and their sum
// is Q12 pixels.
struct JointLayout {
  std::span<const uint8_t> targets;
  int shift;
};
inline constexpr uint8_t kTargetsA[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                        10, 11, 12, 13, 19, 21, 28, 30, 34, 36};
inline constexpr uint8_t kTargetsB[] = {14, 15, 18, 22, 23, 25, 26, 27, 29, 31, 32, 33, 35};
inline constexpr uint8_t kTargetsC[] = {6,  7,  8,  9,  10, 11, 12, 13, 18,
                                        22, 23, 24, 25, 28, 30, 34, 36};
inline constexpr uint8_t kTargetsD[] = {19, 20, 21, 29, 31, 32, 33, 35};
inline constexpr JointLayout kJointA = {kTargetsA, 4}, kJointB = {kTargetsB, 8},
                             kJointC = {kTargetsC, 4}, kJointD = {kTargetsD, 4};

}  // namespace vxcam::face::landmarks
