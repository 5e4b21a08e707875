// Sorts out, many at a time, the windows that no primary cascade passes.
//
// Window by window, much of the time goes into choosing and placing each feature. Learner by
// learner, that is done once for all the windows that are left, and the loops over them have no
// branches and are mostly vectorised.
#pragma once

#include <array>
#include <bitset>

#include "engines/face/detector/cascade/classify.h"

namespace vxcam::face {

class WindowSieve {
 public:
  static constexpr int kCapacity = 512;

  explicit WindowSieve(const FdLevel& level) : level_(level) {}

  void Clear();
  int count() const { return count_; }
  bool full() const { return count_ == kCapacity; }

  // In raster order. A window outside the scan region is left out. The search measures the
  // windows' contrast, on whichever thread sifts them, and rejects those that are flat.
  void Add(int x, int y);

  // Moves the windows of `from` after its first `kept`, which come before this sieve's, to the
  // front of this one, which they must fit. Before a search.
  void TakeTail(WindowSieve& from, int kept);

  // Tries every window at the search's pose, as FdClassifyWindow does with kMeasureContrast.
  void Sift(const FdSearch& search);

  // True for a window that was added, and that no search since then has passed. Asked in raster
  // order, as the scan asks, it reads on from the window asked before rather than searching.
  bool Rejects(int x, int y);

 private:
  // The windows that are on their way through one cascade, by the rules of FdEvalStage.
  class Field {
   public:
    void Clear() { count_ = 0; }
    void Add(int offset, int normaliser);

    // Returns the offsets of those that pass.
    std::span<const int32_t> Run(const FdWindow& first, FdOrientation orientation,
                                 const FdCascadeModel& model, int forgiven_misses);

   private:
    void Measure(const FdWindow& first, FdOrientation orientation, FdFeature feature);
    // `rise` is that of the threshold. Returns how many windows are rejected by now.
    int Score(const int16_t* responses, int32_t rise, int miss_cost);
    void DropRejected();

    int count_ = 0;
    int32_t offsets_[kCapacity];
    int32_t normalisers_[kCapacity];
    int32_t margins_[kCapacity];       // of the score over the last threshold
    int32_t spare_misses_[kCapacity];  // negative once rejected
    int32_t bins_[kCapacity];
    int32_t gains_[kCapacity];
  };

  void MeasureContrast();
  void Run(Field& field, const FdSearch& search);
  int OffsetOf(int x, int y) const;
  int IndexOf(int offset) const;

  const FdLevel& level_;
  int count_ = 0;
  int next_asked_ = 0;                      // the first window after those asked of
  bool measured_ = false;                   // the normalisers of the windows added
  std::array<int32_t, kCapacity> offsets_;  // from the window at (1, 1), in the integral image
  std::array<int32_t, kCapacity> normalisers_;
  std::bitset<kCapacity> passed_;
  // The sieve's working arrays, some 20 KB, live with it rather than on the stack of each thread
  // that sifts, so that the scan can keep them in the detector's memory.
  std::array<FdPose, kCapacity> poses_;  // of the windows added, after the roll and yaw check
  Field field_;
};

}  // namespace vxcam::face
