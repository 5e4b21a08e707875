// The search itself: slides windows of every size and pose over the scan region.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// The summed score that a window and its neighbours need, from 22 pixels up.
inline constexpr int kPassThreshold = 350;

// A run of a grid's windows in raster order. Adjoining slices cover the grid exactly once.
struct GridSlice {
  int start = 0;
  int budget = INT32_MAX;
};

// Dark scenes are too noisy for the smallest windows.
bool IsTooSmallForScene(const ScalePair& pair, const FdFrameStats& stats);

// Tries the windows of one size in `region` at each of `poses`, and records the faces. It ends
// early, without an error, at the detection that reaches the settings' limit.
FbStatus FdScanScale(Detector& detector, const ScalePair& pair, FbRect region,
                     std::span<const FdPose> poses, GridSlice slice = {});

// Every size over the whole scan region, with a progress step after each pair.
FbStatus FdScanScalePairs(Detector& detector, std::span<const FdPose> poses);

// The whole scan of a still picture: the same at all of the detector's poses.
FbStatus FdScanScalePairs(Detector& detector);

}  // namespace vxcam::face
