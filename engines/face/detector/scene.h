// Judges the light and colour of a frame, and builds the integral images that suit them.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Fills the frame's statistics from one pixel in 256, and makes the cascades tolerant in the dark.
void FdStatisticsPass(Detector& detector);

// The darker the highlights, the less contrast a face needs.
constexpr int FlatShift(int high_level) { return 19 - std::clamp((high_level - 21) / 10, 0, 5); }

// Without kFdFlagColour nothing is asked of a window's colour.
inline void FdSelectMaskThreshold(Detector& detector, SkinClass selector) {
  detector.stats().mask_selector = detector.settings.Has(kFdFlagColour) ? selector : kNotSkin;
}

enum class ScanKind {
  kFull,   // in video it goes to the held frame, one band of rows a frame
  kLocal,  // around a tracked face
};

// Makes `region` the scan region, and integrates it and the skin mask. Returns false, and changes
// nothing, when it is empty or not inside the work image.
bool FdPrepareScan(Detector& detector, FbRect region, ScanKind kind);

}  // namespace vxcam::face
