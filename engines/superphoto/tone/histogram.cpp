/*
 * Counts the brightness levels of planes on a coarse grid and derives totals, limited histograms
 * and percentile levels from the counts. The functions that take planes differ in crop and grid
 * steps and get their bins from GridHistogram. Fractions are taken of SampleCount, not of the
 * plane's area, since the grid decides how many samples there are.
 */
#include "engines/superphoto/tone/histogram.h"

#include <functional>
#include <numeric>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

Histogram GridHistogram(ConstPlane plane, int step_x, int step_y) {
  Histogram histogram{};
  CountGrid(plane, step_x, step_y, histogram, std::identity());
  return histogram;
}

int SampleCount(std::span<const int32_t> bins) {
  return std::accumulate(bins.begin(), bins.end(), 0);
}

int64_t LevelSum(std::span<const int32_t> bins) {
  int64_t sum = 0;
  for (size_t level = 0; level < bins.size(); ++level) sum += int64_t(level) * bins[level];
  return sum;
}

Histogram getHist(ConstPlane plane) { return GridHistogram(plane, 16, 16); }

int vdGetHistogramsSubsampled(std::span<const ConstPlane> planes, std::span<Histogram> histograms,
                              std::span<int64_t> sums) {
  for (size_t i = 0; i < planes.size(); ++i) {
    histograms[i] = GridHistogram(planes[i], 2, 8);
    sums[i] = LevelSum(histograms[i]);
  }
  return planes.empty() ? 0 : SampleCount(histograms[0]);
}

// One pass is enough: no bin is ever raised above the limit.
void compute_limited_histogram_from_histogram(Histogram& histogram, int total, float fraction) {
  const int limit = std::max(SaturateCast(0.5f + float(total) * fraction), 0);
  for (int bin = 0; bin < 256; ++bin) {
    if (histogram[bin] <= limit) continue;
    int excess = std::exchange(histogram[bin], limit) - limit;
    for (int distance = 1; distance < 256 && excess > 0; ++distance) {
      for (const int neighbour : {bin - distance, bin + distance}) {
        if (neighbour < 0 || neighbour > 255) continue;
        // An overfull neighbour is cut to the limit here and its surplus joins the excess. With
        // limit 10 and 16 in the bin, the excess is 6; a neighbour with 8 takes 2, leaving 4, and
        // one with 13 then gives up 3, making 7.
        const int given = std::min(limit - histogram[neighbour], excess);  // negative if overfull
        histogram[neighbour] += given;
        excess -= given;
      }
    }
  }
}

int vdGetLimitedHistogram(ConstPlane plane, float fraction, Histogram& histogram) {
  // Width and height shrink by one before sampling: 17 columns give samples at 0 and 8, but not at
  // 16.
  histogram = GridHistogram(plane.Crop({0, 0, plane.width - 1, plane.height - 1}), 8, 8);
  const int count = SampleCount(histogram);
  compute_limited_histogram_from_histogram(histogram, count, fraction);
  return count;
}

Percentiles vdGetHistogramPercentiles(ConstPlane plane, _VDRect rect, float high_fraction,
                                      float low_fraction) {
  Percentiles result{GridHistogram(plane.Crop(AreaInside(rect, plane.bounds())), 8, 8)};
  result.count = SampleCount(result.histogram);
  const int low = FirstBinReaching(result.histogram, float(result.count) * low_fraction);
  if (low > 255) return result;
  // The running count never falls, so the bin after `low` still qualifies when one bin reaches
  // both fractions: with all samples at 40, low is 40 and high is 41.
  const int high =
      std::max(FirstBinReaching(result.histogram, float(result.count) * high_fraction), low + 1);
  result.low = low;
  result.high = high > 255 ? low : high;
  return result;
}

}  // namespace vxcam::superphoto
