// What the tone curves need to know about a frame, from sparse samples.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// In all that follow, `fraction` is the share of the samples, just under 1, that a bound must hold.

struct LumaStatistics {
  int mean;
  int high;  // 255 for a black plane
  int low;
};
LumaStatistics vdGetLumaStatistics(ConstPlane luma, float fraction);

struct ChromaStatistics {
  int radius;    // around 128; 255 when there is no colour, or no sample
  int offset_u;  // what would bring the mean to 128
  int offset_v;
};

// The last 60 columns and rows are not sampled. Without samples the means count as 0.
ChromaStatistics vdGetChromaStatistics(ConstPlane u, ConstPlane v, float fraction);

// The radius around 128, at least 1. The plane's width counts bytes.
int vdGetInterleavedChromaRange(ConstPlane chroma, float fraction);

// The quotients of accumulated sums and their weights, in planes of one size.
struct Quotients {
  PlaneView<const int32_t> sums;
  PlaneView<const int32_t> weights;
};

struct RatioStatistics {
  int mean;
  int high;  // holds 99.99%
};

// Of the quotients rounded, less 4.
RatioStatistics vdGetRatioStatistics(Quotients luma);

// The radius around 127.5 that holds 99.99%.
int vdGetChromaRatioRange(Quotients u, Quotients v);

}  // namespace vxcam::superphoto
