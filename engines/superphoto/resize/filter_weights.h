// The kernels of the filtered resampler, and their weights along one axis.
#pragma once

#include <algorithm>

#include "engines/common/heap.h"
#include "vxcam/superphoto_resampler.h"

namespace vxcam::superphoto::inline resize {

inline constexpr int kFixedWeightBits = 12;

struct FilterKernel {
  // `mode` is a VDResampleMode.
  static FilterKernel ForMode(int mode);

  // The source samples that the kernel spans when stretched by 1 / scale; at least one.
  int StretchedTaps(double scale) const;

  // Only shrinking stretches it.
  int Taps(double scale) const { return StretchedTaps(std::min(scale, 1.0)); }

  double (*value)(double distance);
  int radius;
};

// Rounds up, but lets a value within 0.0001 above a whole number count as that number.
int RoundUpLeniently(double value);

struct AxisWeights {
  // Room for `size` outputs, of which the first `count` are computed and the rest are 0.
  VDResampleStatus Build(FilterKernel kernel, double scale, int tap_count, int limit, int count,
                         int size);

  HeapArray<double> weights;
  HeapArray<int32_t> first;
  int taps = 0;
};

}  // namespace vxcam::superphoto::inline resize
