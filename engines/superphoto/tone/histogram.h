// Histograms of sparsely sampled planes. They count samples, not pixels.
#pragma once

#include <array>
#include <span>

#include "engines/common/plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

using Histogram = std::array<int32_t, 256>;

// Adds bin_of(sample) for every step_x-th column of every step_y-th row.
template <typename T, typename BinOf>
void CountGrid(PlaneView<const T> plane, int step_x, int step_y, std::span<int32_t> bins,
               BinOf bin_of) {
  for (int y = 0; y < plane.height; y += step_y) {
    const T* const row = plane.Row(y);
    for (int x = 0; x < plane.width; x += step_x) ++bins[bin_of(row[x])];
  }
}
Histogram GridHistogram(ConstPlane plane, int step_x, int step_y);

int SampleCount(std::span<const int32_t> bins);
int64_t LevelSum(std::span<const int32_t> bins);

// The first bin at which the running count is at least `threshold`, or above it; the number of bins
// if there is none. Counts are compared in the threshold's type.
template <typename Number>
int FirstBinReaching(std::span<const int32_t> bins, Number threshold) {
  int count = 0;
  const auto reaches = [&](int32_t bin) { return Number(count += bin) >= threshold; };
  return int(std::ranges::find_if(bins, reaches) - bins.begin());
}
template <typename Number>
int FirstBinPassing(std::span<const int32_t> bins, Number threshold) {
  int count = 0;
  const auto passes = [&](int32_t bin) { return Number(count += bin) > threshold; };
  return int(std::ranges::find_if(bins, passes) - bins.begin());
}

// Every 16th column of every 16th row.
Histogram getHist(ConstPlane plane);

// Every 2nd column of every 8th row of planes of one size: a histogram and the sum of the sampled
// values for each. Returns the number of samples in one plane.
int vdGetHistogramsSubsampled(std::span<const ConstPlane> planes, std::span<Histogram> histograms,
                              std::span<int64_t> sums);

// Cuts every bin to `fraction` of `total` and hands the excess to the nearest bins that have room.
// What finds no room is dropped.
void compute_limited_histogram_from_histogram(Histogram& histogram, int total, float fraction);

// Every 8th column and row but the last, cut in that way. Returns the count before the cut.
int vdGetLimitedHistogram(ConstPlane plane, float fraction, Histogram& histogram);

struct Percentiles {
  Histogram histogram;
  int count;
  int low;   // 0 if no bin reaches the low fraction
  int high;  // the first bin above `low` to reach the high fraction; `low` if there is none
};

// Every 8th column and row of the part of `rect` that lies inside the plane.
Percentiles vdGetHistogramPercentiles(ConstPlane plane, _VDRect rect, float high_fraction,
                                      float low_fraction);

}  // namespace vxcam::superphoto
