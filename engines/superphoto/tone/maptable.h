// Tone curves that lift the shadows: percentiles of the dark samples move toward fixed levels.
//
// The level, limited to 0 ... 10, is how far they move; 0 changes nothing.
#pragma once

#include "engines/superphoto/tone/histogram.h"
#include "engines/superphoto/tone/lut.h"

namespace vxcam::superphoto {

inline constexpr int kHighestToneLevel = 10;

// The level that is stretched toward white before the shadows are lifted.
enum class WhitePoint {
  kNone,
  kPercentile,  // holds 99.95%
  kBestTrade,   // BestWhitePoint
  kLowest,      // an eighth of the range, below which no white point goes
};

// The white point, from 30 up, that gains most brightness for what it clips; higher levels mind
// clipping less. `fallback` when none gains anything.
int BestWhitePoint(const Histogram& histogram, int level, int fallback);

Lut getHDRilluminationMaptable(int level, WhitePoint white_point, const Histogram& histogram);
Lut vdBuildIlluminationMaptable(int level, ConstPlane luma, WhitePoint white_point);

// For 10-bit samples, larger ones counting as 1023. It stretches as WhitePoint::kPercentile, does
// not limit its slopes, and lies one step higher: level 0 gives x + 1.
using BayerMaptable = std::array<uint16_t, 1024>;
BayerMaptable getMaptable2Bayer(int level, PlaneView<const uint16_t> mosaic);

}  // namespace vxcam::superphoto
