// Summed-area tables of the library's orientation maps, for a batch of samples side by side.
#include "tools/age_gender_trainer/feature_pool.h"

#include "engines/common/numeric.h"
#include "tools/dataset/parallel.h"

namespace vxcam::face::age_gender::training {
namespace {

constexpr size_t kBatch = 128;
// One past the last label, so that it equals no real one.
constexpr int kAllLabels = kLabelCount;

// One side of a rectangle, in cells of the scale's map.
struct Run {
  int start;
  int length;
};

// Where a rectangle may lie along either axis.
std::vector<Run> Runs(int scale) {
  const std::vector<int> lengths = scale == 0 ? std::vector{4, 6, 10, 16} : std::vector{4, 6, 10};
  std::vector<Run> runs;
  for (int start = 0; start < kPatchSide >> scale; ++start) {
    for (const int length : lengths) {
      // Short sides get the finer grid: length 4 moves by 2 cells at scale 0 and by 1 otherwise, 6
      // and 10 move by 2, and 16 by 4.
      const int pitch = length == 4 ? 1 + (scale == 0) : length < 16 ? 2 : 4;
      if (start % pitch == 0 && start + length <= kPatchSide >> scale)
        runs.push_back({start, length});
    }
  }
  return runs;
}

// Entry (x, y) sums the cells above and to the left of it, for each sample of the batch in its own
// lane. Row 0 and column 0 stay 0, so a rectangle at the edge needs no special case, and so do the
// lanes that a short batch leaves over.
class SummedAreas {
 public:
  // Of the magnitudes with one label, or of all.
  SummedAreas(std::span<const FaceMaps> batch, int scale, int label)
      : pitch_(batch[0][scale].side + 1), sums_(Square(pitch_)) {
    for (int y = 1, cell = 0; y < pitch_; ++y) {
      Lanes row = {};
      for (int x = 1; x < pitch_; ++x, ++cell) {
        for (size_t i = 0; i < batch.size(); ++i) {
          const OrientationMap& map = batch[i][scale];
          row[i] += map.magnitudes[cell] * (label == kAllLabels || map.labels[cell] == label);
          sums_[y * pitch_ + x][i] = At(x, y - 1)[i] + row[i];
        }
      }
    }
  }

  // For x 2, y 3, width 4 and height 6 this is At(6, 9) - At(2, 9) - At(6, 3) + At(2, 3).
  float Over(FbRect r, size_t i) const {
    return At(Right(r), Bottom(r))[i] - At(r.x, Bottom(r))[i] - At(Right(r), r.y)[i] +
           At(r.x, r.y)[i];
  }

 private:
  using Lanes = std::array<int32_t, kBatch>;
  const Lanes& At(int x, int y) const { return sums_[y * pitch_ + x]; }

  int pitch_;
  std::vector<Lanes> sums_;
};

}  // namespace

FeaturePool::FeaturePool(std::span<const Sample> samples) : sample_count_(samples.size()) {
  for (int scale = 0; scale < kScaleCount; ++scale) {
    const std::vector<Run> runs = Runs(scale);
    for (int label = 0; label < kLabelCount; ++label) {
      for (const Run y : runs) {
        for (const Run x : runs)
          candidates_.push_back({scale, {x.start, y.start, x.length, y.length}, label});
      }
    }
  }
  // Orders by place within each scale and label: bands of 4 rows by the centre, then from left to
  // right. It has to come before Measure, which stores shares by position in this list.
  std::ranges::stable_sort(candidates_, {}, [](const Candidate& c) {
    return std::tuple(c.scale, c.label, (c.rect.y + c.rect.height / 2) / 4,
                      c.rect.x + c.rect.width / 2);
  });
  shares_ = std::make_unique_for_overwrite<uint8_t[]>(candidates_.size() * sample_count_);
  // Batches fill separate samples of each candidate's row, so they need no lock, and together they
  // fill the whole array, which starts uninitialized.
  dataset::ParallelFor(DivideRoundingUp(sample_count_, kBatch), [&](size_t batch) {
    const size_t first = batch * kBatch;
    Measure(samples.subspan(first, std::min(kBatch, sample_count_ - first)), first);
  });
}

void FeaturePool::Measure(std::span<const Sample> batch, size_t first_sample) {
  std::vector<FaceMaps> maps;
  for (const Sample& sample : batch) maps.push_back(DescribePatch(sample.patch));
  size_t next = 0;
  for (int scale = 0; scale < kScaleCount; ++scale) {
    const SummedAreas totals(maps, scale, kAllLabels);
    for (int label = 0; label < kLabelCount; ++label) {
      const SummedAreas matches(maps, scale, label);
      // `next` runs on through the sorted list across labels and scales, so each candidate meets
      // the tables of its own scale and label.
      for (; next < candidates_.size() && candidates_[next].label == label; ++next) {
        const FbRect rect = candidates_[next].rect;
        uint8_t shares[kBatch];
        for (size_t i = 0; i < kBatch; ++i) {
          // The small addend makes an area without any magnitude give 0 rather than 0 / 0.
          const float share = matches.Over(rect, i) / (totals.Over(rect, i) + 1e-3f);
          // 30 of 40 gives 192. A full share would round to 256, so it is clamped to 255.
          shares[i] = ClampToByte(int(share * kOneQ8 + 0.5f));
        }
        // All lanes are computed, but only those with a sample are kept.
        std::copy_n(shares, batch.size(), &shares_[next * sample_count_ + first_sample]);
      }
    }
  }
}

}  // namespace vxcam::face::age_gender::training
