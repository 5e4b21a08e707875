// The roll and yaw probes: a few fixed rectangle features, of which only the sign counts.
#include "engines/face/detector/cascade/pose.h"

#include <cstdlib>

#include "engines/face/detector/cascade/feature_grid.h"

namespace vxcam::face {
namespace {

constexpr FdFeature kEyesAndBridge = {kLineAcross, 9, 6, 4, 4};
constexpr FdFeature kEyeSlant = {kCheckerboard, 11, 4, 8, 4};
constexpr FdFeature kRightCheek = {kEdgeDown, 17, 11, 1, 4};
constexpr FdFeature kLeftCheek = {kEdgeDown, 6, 11, 1, 4};
constexpr FdFeature kHalfProfileSide = {kCheckerboard, 11, 11, 4, 8};
constexpr FdFeature kProfileSide = {kEdgeAcross, 11, 1, 8, 1};

constexpr int kRollStep = 30;
constexpr int kLargestUncheckedSide = 30;

template <FdOrientation kOrientation, FdFeature kProbe>
int32_t Probe(const FdWindow& window) {
  static_assert(FitsWindow(kProbe, kLargeWindow));
  return FeatureGrid<kOrientation, kProbe.type>(window, kProbe).Difference();
}

// On most windows the signs are a coin toss, so all four are read and combined without a branch.
template <FdOrientation kOrientation>
int RollCorrection(const FdWindow& window) {
  const bool leans = Probe<kOrientation, kEyesAndBridge>(window) >= 0;
  const int32_t slant = Probe<kOrientation, kEyeSlant>(window);
  const int32_t right = Probe<kOrientation, kRightCheek>(window);
  const int32_t left = Probe<kOrientation, kLeftCheek>(window);
  const bool anticlockwise = (slant > 0) & (right > 0) & (left < 0);
  const bool clockwise = (slant < 0) & (right < 0) & (left > 0);
  return leans * (clockwise - anticlockwise) * kRollStep;
}

template <FdOrientation kOrientation>
FdPose Refine(const FdWindow& window, FdPose pose) {
  if (pose.yaw == 0) {
    pose.roll += RollCorrection<kOrientation>(window);
    if (pose.roll > 180) pose.roll -= 360;
  } else if (std::abs(pose.yaw) == 45) {
    pose.yaw = Probe<kOrientation, kHalfProfileSide>(window) < 0 ? -45 : 45;
  } else if (std::abs(pose.yaw) == 90) {
    pose.yaw = Probe<kOrientation, kProfileSide>(window) <= 0 ? -90 : 90;
  }
  return pose;
}

}  // namespace

FdPose FdRollYawCheck(const FdWindow& window, FdPose pose, bool roll_check) {
  const int side = kLargeWindow * window.scale >> 10;
  if (pose.yaw == 0 && !roll_check && side <= kLargestUncheckedSide) return pose;
  switch (pose.roll) {
    case 0:
      return Refine<kIdentity>(window, pose);
    case 90:
      return Refine<kClockwise>(window, pose);
    case -90:
      return Refine<kAnticlockwise>(window, pose);
    case 180:
      return Refine<kHalfTurn>(window, pose);
  }
  // No probe fits, so a profile gets the side that a tie gives.
  if (std::abs(pose.yaw) == 45) pose.yaw = 45;
  if (std::abs(pose.yaw) == 90) pose.yaw = -90;
  return pose;
}

}  // namespace vxcam::face
