// Percentiles and moments of 8-bit samples.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engines/common/numeric.h"

namespace vxcam::face {

struct LevelRange {
  bool Contains(int level) const { return level >= low && level <= high; }
  int span() const { return high - low; }

  int low = 0;
  int high = 0;
};

// Both results are 0 for fewer than two samples.
class Moments {
 public:
  void Add(int level) {
    ++count_;
    sum_ += level;
    squares_ += Square(level);
  }

  int mean() const { return count_ < 2 ? 0 : int(sum_ / count_); }
  int deviation() const {
    if (count_ < 2) return 0;
    return FbISqrt(uint32_t((squares_ * count_ - Square(sum_)) / (count_ * (count_ - 1))));
  }

 private:
  int64_t count_ = 0;
  int64_t sum_ = 0;
  int64_t squares_ = 0;
};

struct Histogram {
  void Add(uint8_t level) {
    ++counts[level];
    ++total;
  }

  std::array<int, 256> counts = {};
  int total = 0;
};

// The level just below the bin at which the counts from `first_bin` on reach `target` (at least
// 1); 255 if they never do.
inline int FdHistogramLevel(const Histogram& histogram, int first_bin, int64_t target) {
  int sum = 0;
  for (int bin = first_bin; bin < 256; ++bin) {
    sum += histogram.counts[bin];
    if (sum >= std::max<int64_t>(target, 1)) return std::max(bin - 1, 0);
  }
  return 255;
}

// All zero for an empty histogram.
inline LevelRange Percentiles(const Histogram& histogram, int64_t low_q10, int64_t high_q10) {
  if (histogram.total == 0) return {};
  return {FdHistogramLevel(histogram, 0, low_q10 * histogram.total >> 10),
          FdHistogramLevel(histogram, 0, high_q10 * histogram.total >> 10)};
}

}  // namespace vxcam::face
