// Tables that carry one distribution of brightness onto another, by matching percentiles 1 to 99.
#pragma once

#include "engines/superphoto/tone/histogram.h"
#include "engines/superphoto/tone/lut.h"

namespace vxcam::superphoto {

enum class TopLevels { kMatched, kWhite /* 251 and above give 255 */ };

// The counts are what the percentiles refer to; they need not be the sums of the bins.
Lut vdHistogramMatchLut(const Histogram& source, const Histogram& target, int source_count,
                        int target_count, TopLevels top);

// Does not average percentiles that share a level. From the last of percentiles 6 to 19 whose
// target is below 250, it goes on in a straight line, which may pass 255.
std::array<uint16_t, 256> vdHistogramMatchLut16(const Histogram& source, const Histogram& target,
                                                int source_count, int target_count);

// Onto a flat histogram of `count` samples.
Lut vdEqualizationLut(int count, const Histogram& histogram);

// Equalises the plane with a limit on the contrast that loosens from level 0 to 100.
Lut vdBuildEqualizationLut(int level, ConstPlane plane);

}  // namespace vxcam::superphoto
