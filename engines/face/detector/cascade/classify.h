// Classifies single windows: the entry to the cascades for every scan and check.
#pragma once

#include "engines/face/detector/cascade/cascade.h"
#include "engines/face/detector/cascade/pose.h"
#include "engines/face/detector/cascade/window.h"

namespace vxcam::face {

// A classification gives a score of 0 or more, kWindowRejected, or one of these.
inline constexpr int kWindowOutside = -101;  // or no model serves the pose
inline constexpr int kWindowFlat = -103;
inline constexpr int kWindowBadSelector = -105;

// Request bits of FdClassifyWindow.
inline constexpr unsigned kAlternateModel = 1;   // implies kKeepPose
inline constexpr unsigned kMeasureContrast = 2;  // otherwise the last measure is used again
inline constexpr unsigned kKeepPose = 16;        // no roll and yaw check

// What a series of classifications shares.
struct FdSearch {
  int ForgivenMisses(const FdCascadeModel& model, int window_size) const {
    const bool weak_evidence = window_size != kLargeWindow || !IsRightAngle(pose.roll);
    return FdForgivenMisses(model, miss_budget, weak_evidence);
  }

  FdPose pose;                   // the roll and yaw check writes its result back
  int miss_budget = 0;           // up to 128; 0 or less is strict
  bool roll_check = true;        // check the roll of small windows too
  int normaliser = kNoContrast;  // the last measure
};

// Scores the window at (x, y) with the face model for the search's pose.
int FdClassifyWindow(const FdLevel& level, FdSearch& search, int x, int y, unsigned request);

// The strict checks. They take a level of kSmallWindow units and always measure the contrast.
int FdVerifyWindow(const FdLevel& level, FdPose pose, int x, int y);     // an eye
int FdFaceCheckWindow(const FdLevel& level, FdPose pose, int x, int y);  // a face's confidence

inline constexpr int kSelectEyeModel = 0;
inline constexpr int kSelectEyeConfidenceModel = 1;
int FdWindowScore(const FdLevel& level, FdPose pose, int x, int y, int selector);

}  // namespace vxcam::face
