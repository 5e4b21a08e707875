// Integral images: entry (x, y) is the sum of the samples left of column x and above row y.
// Entries wrap modulo 2^32, which does no harm to a window whose own sum fits.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// `table` is one entry wider and taller than `source`.
void FbIntegralImage(ConstPlane source, PlaneView<uint32_t> table);

// The sum of the columns first ... end - 1 between two rows of an integral.
inline uint32_t WindowSum(const uint32_t* top, const uint32_t* bottom, int first, int end) {
  return bottom[end] - bottom[first] - top[end] + top[first];
}

// The latest rows of an integral that grows by one row of samples at a time. A filter that reads
// its input through the ring can write its output in place.
class IntegralRing {
 public:
  // For windows of up to `window_height` rows of `width` samples. Test the ring before use.
  IntegralRing(FbHeap* heap, int width, int window_height);
  explicit operator bool() const { return bool(rows_); }

  // Forgets every row added.
  void Clear();

  void Add(const uint8_t* samples);
  void AddSquares(const uint8_t* samples);
  int rows_added() const { return added_; }

  // rows_added() - window_height <= y <= rows_added().
  const uint32_t* Row(int y) const { return Slot(y); }

 private:
  uint32_t* Slot(int y) const { return rows_.view().Row(y % rows_.view().height); }

  OwnedPlaneOf<uint32_t> rows_;
  int added_ = 0;
};

}  // namespace vxcam::beauty
