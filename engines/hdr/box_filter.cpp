#include "engines/hdr/box_filter.h"

#include <cstring>

#include "engines/common/numeric.h"
#include "engines/hdr/strips.h"

namespace vxcam::hdr {
namespace {

// Below this, starting threads costs more than it saves.
constexpr int kLeastThreadedArea = 1 << 18;

// A sum of this many bytes is below 2^24, so its product with a truncated Q24 reciprocal fits the
// 32-bit lanes of NEON and falls short of the quotient by at most one.
constexpr int64_t kLargestReciprocalArea = 1 << 16;

template <int kSign>
void AccumulateRow(const uint8_t* __restrict row, uint32_t* __restrict column_sums, int width) {
  for (int x = 0; x < width; ++x) column_sums[x] += kSign * row[x];
}

// `totals[x]` is the sum of the first x columns over the window's `rows` rows.
void AverageRow(const uint32_t* __restrict totals, int width, int radius, int rows,
                uint8_t* __restrict out) {
  const auto clipped = [&](int x) {
    const int left = std::max(x - radius, 0);
    const int right = std::min(x + radius + 1, width);
    out[x] = (totals[right] - totals[left]) / (uint32_t(right - left) * rows);
  };
  const int64_t area = int64_t{2 * radius + 1} * rows;
  int x = 0;
  for (; x < std::min(radius, width); ++x) clipped(x);
  if (area <= kLargestReciprocalArea) {
    const uint32_t divisor = uint32_t(area);
    const uint32_t reciprocal_q24 = (1u << 24) / divisor;
    for (; x < width - radius; ++x) {
      const uint32_t sum = totals[x + radius + 1] - totals[x - radius];
      const uint32_t estimate = sum * reciprocal_q24 >> 24;
      out[x] = estimate + (int32_t(sum - estimate * divisor) >= int32_t(divisor));
    }
  }
  for (; x < width; ++x) clipped(x);
}

// totals[x] = column_sums[0] + ... + column_sums[x], four at a time: the compiler will not
// vectorise a recurrence by itself. The sums wrap alike in either order.
void RunningTotals(const uint32_t* __restrict column_sums, int width, uint32_t* __restrict totals) {
  using Lanes = uint32_t __attribute__((vector_size(16)));
  Lanes carry = {};
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    Lanes lanes;
    std::memcpy(&lanes, column_sums + x, sizeof lanes);
    lanes += __builtin_shufflevector(Lanes{}, lanes, 3, 4, 5, 6);
    lanes += __builtin_shufflevector(Lanes{}, lanes, 2, 3, 4, 5);
    const Lanes running = lanes + carry;
    std::memcpy(totals + x, &running, sizeof running);
    carry += lanes[3];
  }
  for (uint32_t total = carry[0]; x < width; ++x) totals[x] = total += column_sums[x];
}

// `scratch` has room for 2 * width + 1 sums.
void FilterRows(ConstPlane source, int radius, FbRect rows, uint32_t* scratch, Plane destination) {
  const int width = source.width;
  uint32_t* column_sums = scratch;
  uint32_t* totals = scratch + width;
  std::fill_n(scratch, width + 1, 0);
  int top = std::max(rows.y - radius, 0);
  int bottom = top;
  for (int y = rows.y; y < Bottom(rows); ++y) {
    while (bottom < std::min(y + radius + 1, source.height))
      AccumulateRow<1>(source.Row(bottom++), column_sums, width);
    while (top < y - radius) AccumulateRow<-1>(source.Row(top++), column_sums, width);
    RunningTotals(column_sums, width, totals + 1);
    AverageRow(totals, width, radius, bottom - top, destination.Row(y));
  }
}

}  // namespace

FbStatus HdrBoxFilter(FbHeap* heap, OwnedPlane& plane, int size, int passes) {
  const FbRect area = plane.view().bounds();
  const int bands = area.width * area.height < kLeastThreadedArea ? 1 : kBands;
  OwnedPlane filtered = OwnedPlane::Allocate(heap, area.width, area.height);
  const auto scratch = OwnedPlaneOf<uint32_t>::Allocate(heap, 2 * area.width + 1, bands);
  if (!filtered || !scratch) return kFbNoMemory;

  const auto filter_band = [&](FbRect rows, int band) {
    FilterRows(plane.view(), (size + 1) / 2, rows, scratch.view().Row(band), filtered.view());
  };
  for (int pass = 0; pass < passes; ++pass) {
    ForEachBand(area, filter_band, bands);
    std::swap(plane, filtered);
  }
  return kFbOk;
}

}  // namespace vxcam::hdr
