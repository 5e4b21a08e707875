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
  bool full() const { return count_ == kCapacity; }

  // In raster order. A window that is flat or outside the scan region is left out.
  void Add(int x, int y);

  // Tries every window at the search's pose, as FdClassifyWindow does with kMeasureContrast.
  void Sift(const FdSearch& search);

  // True for a window that was added, and that no search since then has passed. Asked in raster
  // order, as the scan asks, it reads on from the window asked before rather than searching.
  bool Rejects(int x, int y);

 private:
  class Field;

  void Run(Field& field, const FdSearch& search);
  int OffsetOf(int x, int y) const;
  int IndexOf(int offset) const;

  const FdLevel& level_;
  int count_ = 0;
  int next_asked_ = 0;                      // the first window after those asked of
  std::array<int32_t, kCapacity> offsets_;  // from the window at (1, 1), in the integral image
  std::array<int32_t, kCapacity> normalisers_;
  std::bitset<kCapacity> passed_;
};

}  // namespace vxcam::face
