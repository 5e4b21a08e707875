// Levels read from the distribution of 8-bit samples.
#pragma once

#include <array>

#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

inline constexpr int kHundredPercentQ10 = 100 * 1024;

class Histogram {
 public:
  explicit Histogram(ConstPlane plane);
  Histogram(Channel channel, FbRect samples);  // `samples` lies inside

  int64_t total() const { return below_.back(); }

  // The number of samples below `level`, which is 0 ... 256.
  int64_t Below(int level) const { return below_[level]; }

  // The smallest level with at least `percent` of the samples below it; 255 at most.
  int Percentile(int percent) const;

 private:
  Histogram(ConstPlane bytes, int step);

  std::array<uint32_t, 257> below_ = {};
};

// These two measure the luma of `rect`. kFbBadArgument for an invalid image or a rectangle not
// inside, kFbUnsupported unless IsSampledFormat; `level` is then left alone.

// The largest level that at least 4 % of the pixels exceed; 0 when there is none.
FbStatus FbHistogramTopLevel(const FbImage& image, FbRect rect, int* level);

// Histogram::Percentile.
FbStatus FbLumaPercentile(const FbImage& image, FbRect rect, int percent, int* level);

// Each is 0 when no level qualifies.
struct HistogramLevels {
  uint8_t low;     // the smallest level with more than the low share below it
  uint8_t high;    // the largest level with less than the high share at or below it
  uint8_t median;  // the smallest level with more than half below it
};

// kFbBadArgument for an empty plane or a share outside 0 ... kHundredPercentQ10.
FbStatus FbHistogramLevels(ConstPlane bytes, int low_percent_q10, int high_percent_q10,
                           HistogramLevels* levels);

// Maps the plane's range of levels linearly to 0 ... top (255 at most). A flat plane becomes 0.
void FbStretchGray(Plane plane, int top);

}  // namespace vxcam::beauty
