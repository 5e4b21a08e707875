/*
 * Builds integral rows from the row above plus a running sum, either into a whole table or into a
 * ring that keeps the latest rows.
 */
#include "engines/beauty/image/integral.h"

namespace vxcam::beauty {
namespace {

template <bool kSquares>
void IntegrateRow(const uint8_t* __restrict samples, int width, const uint32_t* __restrict above,
                  uint32_t* __restrict row) {
  uint32_t sum = row[0] = 0;
#pragma GCC unroll 8
  for (int x = 0; x < width; ++x) {
    sum += kSquares ? samples[x] * samples[x] : samples[x];
    row[x + 1] = above[x + 1] + sum;
  }
}

}  // namespace

void FbIntegralImage(ConstPlane source, PlaneView<uint32_t> table) {
  std::fill_n(table.Row(0), source.width + 1, 0);
  for (int y = 0; y < source.height; ++y) {
    IntegrateRow<false>(source.Row(y), source.width, table.Row(y), table.Row(y + 1));
  }
}

IntegralRing::IntegralRing(FbHeap* heap, int width, int window_height)
    : rows_(OwnedPlaneOf<uint32_t>::Allocate(heap, width + 1, window_height + 1)) {
  // A window needs the integral row above it as well, hence one row more than its height.
  if (rows_) Clear();
}

void IntegralRing::Clear() {
  added_ = 0;
  // Row 0 stands above all samples. Later additions reuse its slot, so it must be zeroed again;
  // the other slots are written before they are read.
  std::fill_n(Slot(0), rows_.view().width, 0);
}

void IntegralRing::Add(const uint8_t* samples) {
  ++added_;
  IntegrateRow<false>(samples, rows_.view().width - 1, Slot(added_ - 1), Slot(added_));
}

void IntegralRing::AddSquares(const uint8_t* samples) {
  ++added_;
  IntegrateRow<true>(samples, rows_.view().width - 1, Slot(added_ - 1), Slot(added_));
}

}  // namespace vxcam::beauty
