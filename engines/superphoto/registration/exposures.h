// The brightness of each frame of a burst, and tables that make one frame look like another.
#pragma once

#include "engines/superphoto/tone/histogram_match.h"

namespace vxcam::superphoto {

// Without a measurement, all frames count as equally exposed.
class Exposures {
 public:
  // False when memory runs out.
  [[nodiscard]] bool Measure(std::span<const ConstPlane> frames);
  bool measured() const { return count_ > 0; }

  bool IsDarker(int frame, int other) const { return measured() && sums_[frame] < sums_[other]; }

  // These need a measurement.
  Lut Matching(int frame, int target, TopLevels top = TopLevels::kMatched) const;

  // The darkest of an even number of frames. Of an odd number, leaving out the last: the brightest
  // that has next to no clipped highlights, or else the darkest.
  int getReferenceFrameIndex() const;

 private:
  bool IsClipped(int frame) const;

  HeapArray<Histogram> histograms_;
  HeapArray<int64_t> sums_;
  int count_ = 0;  // of the samples in each histogram
};

}  // namespace vxcam::superphoto
