// Compares frames by their histograms.
#include "engines/superphoto/registration/exposures.h"

#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

bool Exposures::Measure(std::span<const ConstPlane> frames) {
  histograms_ = NewArray<Histogram>(int64_t(frames.size()));
  sums_ = NewArray<int64_t>(int64_t(frames.size()));
  // Returns before `count_` is set, so a first measurement that fails leaves measured() false.
  if (!histograms_ || !sums_) return false;
  count_ = vdGetHistogramsSubsampled(frames, histograms_.span(), sums_.span());
  return true;
}

Lut Exposures::Matching(int frame, int target, TopLevels top) const {
  return vdHistogramMatchLut(histograms_[frame], histograms_[target], count_, count_, top);
}

bool Exposures::IsClipped(int frame) const {
  constexpr int kFirstClippedLevel = 250;
  constexpr double kClippedShare = 0.005;
  // Levels from 250 up are counted. Of 10000 samples, 50 are enough to call the frame clipped.
  const int clipped = SampleCount(std::span(histograms_[frame]).subspan(kFirstClippedLevel));
  return double(clipped) / count_ >= kClippedShare;
}

int Exposures::getReferenceFrameIndex() const {
  // Rounds down to even: 7 frames give 6, and 6 stay 6. A lone frame gives 0, and the search of an
  // empty range below then yields index 0.
  const int paired = sums_.size() / 2 * 2;
  int best = int(std::min_element(sums_.begin(), sums_.begin() + paired) - sums_.begin());
  if (paired == sums_.size()) return best;
  for (int i = 0; i < paired; ++i) {
    // Climbs from the darkest to ever brighter unclipped frames; equal sums keep the earlier one.
    // The darkest itself is not tested for clipping.
    if (IsDarker(best, i) && !IsClipped(i)) best = i;
  }
  return best;
}

}  // namespace vxcam::superphoto
