// How surely a square holds an eye.
#pragma once

#include "engines/face/detector/cascade/window.h"

namespace vxcam::face {

inline constexpr int kNoEyeConfidence = -1;

// Maps the summed score of an eye's five windows to kNoEyeConfidence or to 0 and more, where a
// clear eye reaches 100. Video is judged more sternly.
int FdEyeConfidence(int score_sum, bool video);

// Scores the square of `size` pixels at (x, y) and its four diagonal neighbours.
int FdConfidenceScore(const FdIntegrals& integrals, int x, int y, int size, int roll, bool video);

}  // namespace vxcam::face
