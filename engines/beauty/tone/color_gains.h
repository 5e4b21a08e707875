// Gains that move a face's colour toward fixed proportions, band by band of brightness.
#pragma once

#include <array>

#include "engines/common/image.h"

namespace vxcam::beauty {

// Q10 gains by a pixel's mean level, (R + G + B) / 3.
using FbGainTable = std::array<int32_t, 256>;
using ColorGains = std::array<FbGainTable, 3>;

// For R, G and B and each of six bands: the channel's mean over the mean level, in Q10.
using BandRatios = std::array<std::array<int, 6>, 3>;

// `sample` is a small RGB image.
BandRatios FbAnalyzeRgbTone(const FbImage& sample);
ColorGains FbBuildToneLuts(BandRatios ratios);

// Measures, corrects `sample` in place and measures again. Black and white keep their colour.
ColorGains FbComputeToneCurves(const FbImage& sample);

}  // namespace vxcam::beauty
