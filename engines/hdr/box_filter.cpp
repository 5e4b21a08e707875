#include "engines/hdr/box_filter.h"

#include <optional>
#include <type_traits>

#include "engines/common/numeric.h"
#include "engines/common/simd.h"
#include "engines/hdr/strips.h"

namespace vxcam::hdr {
namespace {

// The passes that one sweep down a band makes; more take more sweeps.
constexpr int kMostBoxPasses = 3;

// Below this, starting threads costs more than it saves.
constexpr int kLeastThreadedArea = 1 << 18;

// A sum of this many bytes is below 2^24, so its product with a truncated Q24 reciprocal fits the
// 32-bit lanes of NEON and falls short of the quotient by at most one.
constexpr int64_t kLargestReciprocalArea = 1 << 16;

// A window's column sums fit 16 bits up to this radius, whose 257 rows of bytes sum to 65,535 at
// most: there, twice as many go in a vector. The sums wrap on the way, but what is left once a
// row has left is the window's own sum.
constexpr int kWidestNarrowRadius = 128;

template <int kSign, typename Sum>
void AccumulateRow(const uint8_t* __restrict row, Sum* __restrict column_sums, int width) {
  for (int x = 0; x < width; ++x) column_sums[x] = Sum(column_sums[x] + kSign * row[x]);
}

// One row enters the window and one leaves it. The sums wrap alike either way.
template <typename Sum>
void SlideRow(const uint8_t* __restrict entering, const uint8_t* __restrict leaving,
              Sum* __restrict column_sums, int width) {
  for (int x = 0; x < width; ++x) column_sums[x] = Sum(column_sums[x] + entering[x] - leaving[x]);
}

namespace hn = simd::hn;
using Sums = hn::FixedTag<uint32_t, 4>;

// The window's means at [begin, end), a vector at a time, where it lies wholly inside the row: as
// AverageRow's plain loop does them, through the reciprocal and its correction.
int AverageInVectors(const uint32_t* __restrict totals, int begin, int end, int radius,
                     uint32_t divisor, uint32_t reciprocal_q24, uint8_t* __restrict out) {
  const Sums sums;
  const hn::Rebind<int32_t, Sums> signed_sums;
  const hn::Rebind<uint8_t, Sums> bytes;
  constexpr int kLanes = int(hn::MaxLanes(sums));
  const auto reciprocal = hn::Set(sums, reciprocal_q24), divisors = hn::Set(sums, divisor);
  const auto below_divisor = hn::Set(signed_sums, int32_t(divisor) - 1);
  int x = begin;
#pragma GCC unroll 4
  for (; x + kLanes <= end; x += kLanes) {
    const auto sum =
        hn::Sub(hn::LoadU(sums, totals + x + radius + 1), hn::LoadU(sums, totals + x - radius));
    const auto estimate = hn::ShiftRight<24>(hn::Mul(sum, reciprocal));
    const auto remainder = hn::BitCast(signed_sums, hn::Sub(sum, hn::Mul(estimate, divisors)));
    // A mask of all ones is -1: taking it away adds one where the estimate fell short.
    const auto short_by_one = hn::VecFromMask(signed_sums, hn::Gt(remainder, below_divisor));
    const auto mean = hn::Sub(estimate, hn::BitCast(sums, short_by_one));
    hn::StoreU(hn::U8FromU32(mean), bytes, out + x);
  }
  return x;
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
    x = AverageInVectors(totals, x, width - radius, radius, divisor, reciprocal_q24, out);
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
template <typename Sum>
void RunningTotals(const Sum* __restrict column_sums, int width, uint32_t* __restrict totals) {
  const Sums sums;
  const hn::Rebind<Sum, Sums> column_lanes;
  constexpr int kLanes = int(hn::MaxLanes(sums));
  const auto load = [&](int at) {
    if constexpr (std::is_same_v<Sum, uint32_t>) {
      return hn::LoadU(sums, column_sums + at);
    } else {
      return hn::PromoteTo(sums, hn::LoadU(column_lanes, column_sums + at));
    }
  };
  auto carry = hn::Zero(sums);
  int x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    auto lanes = load(x);
    lanes = hn::Add(lanes, hn::ShiftLeftLanes<1>(sums, lanes));
    lanes = hn::Add(lanes, hn::ShiftLeftLanes<2>(sums, lanes));
    const auto running = hn::Add(lanes, carry);
    hn::StoreU(running, sums, totals + x);
    carry = hn::Broadcast<kLanes - 1>(running);
  }
  for (uint32_t total = hn::GetLane(carry); x < width; ++x) totals[x] = total += column_sums[x];
}

// The rows of a pass that a pass after it still reads, as it slides its window down: the row that
// leaves the window and those that it covers.
int RingRows(int radius, int height) { return std::min(2 * radius + 2, height); }

// The rows of the plane to filter, made as they are first asked for and kept in a ring as a
// pass's rows are.
class MadeRows {
 public:
  MadeRows(const HdrMadeRow& make, int band, int first_row, Plane ring)
      : make_(make), band_(band), ring_(ring), next_(first_row) {}

  const uint8_t* Row(int y) {
    for (; next_ <= y; ++next_) make_(next_, band_, Slot(next_));
    return Slot(y);
  }

 private:
  uint8_t* Slot(int y) const { return ring_.Row(y % ring_.height); }

  const HdrMadeRow& make_;
  const int band_;
  const Plane ring_;
  int next_;
};

// One pass of the filter down a band, which makes its rows in order as they are asked for, each
// from the rows of the pass before it, or of the plane, that its window covers. A pass before the
// last keeps only its latest rows, in a ring; the last writes each where it belongs.
template <typename Sum>
class BandPass {
 public:
  // `column_sums` has room for width sums, `totals` for width + 1.
  BandPass(ConstPlane plane, int radius, int first_row, BandPass* previous, MadeRows* made,
           Plane rows, bool ring, Sum* column_sums, uint32_t* totals)
      : plane_(plane),
        radius_(radius),
        previous_(previous),
        made_(made),
        rows_(rows),
        ring_(ring),
        column_sums_(column_sums),
        totals_(totals),
        next_(first_row),
        top_(std::max(first_row - radius, 0)),
        bottom_(top_) {
    std::fill_n(column_sums, plane.width, 0);
    totals[0] = 0;
  }

  // Row y, made with those before it. A ring holds it until RingRows more are made.
  const uint8_t* Row(int y) {
    while (next_ <= y) Make(next_++);
    return Slot(y);
  }

 private:
  uint8_t* Slot(int y) const { return rows_.Row(ring_ ? y % rows_.height : y); }
  const uint8_t* Input(int y) {
    return previous_ ? previous_->Row(y) : made_ ? made_->Row(y) : plane_.Row(y);
  }

  void Make(int y) {
    const int width = plane_.width;
    // Down the middle of the plane the window gains one row and loses one.
    if (bottom_ == y + radius_ && bottom_ < plane_.height && top_ == y - radius_ - 1) {
      const uint8_t* entering = Input(bottom_++);
      SlideRow(entering, Input(top_++), column_sums_, width);
    }
    while (bottom_ < std::min(y + radius_ + 1, plane_.height))
      AccumulateRow<1>(Input(bottom_++), column_sums_, width);
    while (top_ < y - radius_) AccumulateRow<-1>(Input(top_++), column_sums_, width);
    RunningTotals(column_sums_, width, totals_ + 1);
    AverageRow(totals_, width, radius_, bottom_ - top_, Slot(y));
  }

  const ConstPlane plane_;
  const int radius_;
  BandPass* const previous_;
  MadeRows* const made_;
  const Plane rows_;
  const bool ring_;
  Sum* const column_sums_;
  uint32_t* const totals_;
  int next_;  // the next row to make
  int top_;   // the window's rows, [top_, bottom_)
  int bottom_;
};

// Runs up to kMostBoxPasses passes down each band of `plane`, or of the rows that make() makes
// when it is given. The last pass writes each row into `whole` when it is given; else into
// `batch_rows` rows of its own per band, which go to take() each time they fill and at the end of
// the band. The column sums are of type Sum.
template <typename Sum>
FbStatus FilterBandsSumming(FbHeap* heap, ConstPlane plane, int radius, int passes,
                            const HdrMadeRow* make, const Plane* whole, int batch_rows,
                            const HdrFilteredRows* take) {
  const FbRect area = plane.bounds();
  const int bands = area.width * area.height < kLeastThreadedArea ? 1 : kBands;
  const int ring_rows = RingRows(radius, area.height);
  const int band_rows = (passes - 1 + (make ? 1 : 0)) * ring_rows + (whole ? 0 : batch_rows);
  const auto rings =
      band_rows > 0 ? OwnedPlane::Allocate(heap, area.width, bands * band_rows) : OwnedPlane();
  const auto column_sums = OwnedPlaneOf<Sum>::Allocate(heap, area.width, bands * passes);
  const auto totals = OwnedPlaneOf<uint32_t>::Allocate(heap, area.width + 1, bands * passes);
  if ((band_rows > 0 && !rings) || !column_sums || !totals) return kFbNoMemory;

  const auto filter_band = [&](FbRect rows, int band) {
    // Each pass begins at the first row that the pass after it reads.
    int first_rows[kMostBoxPasses];
    first_rows[passes - 1] = rows.y;
    for (int pass = passes - 1; pass > 0; --pass)
      first_rows[pass - 1] = std::max(first_rows[pass] - radius, 0);
    std::optional<MadeRows> made;
    if (make)
      made.emplace(
          *make, band, std::max(first_rows[0] - radius, 0),
          rings.view().Crop({0, band * band_rows + band_rows - ring_rows, area.width, ring_rows}));
    std::optional<BandPass<Sum>> chain[kMostBoxPasses];
    BandPass<Sum>* previous = nullptr;
    for (int pass = 0; pass < passes; ++pass) {
      const bool last = pass == passes - 1;
      const int rows_of_pass = last ? batch_rows : ring_rows;
      const Plane out = last && whole ? *whole
                                      : rings.view().Crop({0, band * band_rows + pass * ring_rows,
                                                           area.width, rows_of_pass});
      const int scratch_row = band * passes + pass;
      previous = &chain[pass].emplace(
          plane, radius, first_rows[pass], previous, made ? &*made : nullptr, out, !last || !whole,
          column_sums.view().Row(scratch_row), totals.view().Row(scratch_row));
    }
    if (whole) {
      for (int y = rows.y; y < Bottom(rows); ++y) previous->Row(y);
      return;
    }
    // Bands start at even rows, so a batch of one or two fills its rows in order from the first.
    const Plane batch =
        rings.view().Crop({0, band * band_rows + (passes - 1) * ring_rows, area.width, batch_rows});
    for (int y = rows.y; y < Bottom(rows); y += batch_rows) {
      const int height = std::min(batch_rows, Bottom(rows) - y);
      for (int row = y; row < y + height; ++row) previous->Row(row);
      (*take)({0, y, area.width, height}, rows, band, batch.Crop({0, 0, area.width, height}));
    }
  };
  ForEachBand(area, filter_band, bands);
  return kFbOk;
}

FbStatus FilterBands(FbHeap* heap, ConstPlane plane, int size, int passes, const HdrMadeRow* make,
                     const Plane* whole, int batch_rows, const HdrFilteredRows* take) {
  const int radius = (size + 1) / 2;
  return (radius <= kWidestNarrowRadius ? FilterBandsSumming<uint16_t>
                                        : FilterBandsSumming<uint32_t>)(heap, plane, radius, passes,
                                                                        make, whole, batch_rows,
                                                                        take);
}

}  // namespace

FbStatus HdrBoxFilter(FbHeap* heap, OwnedPlane& plane, int size, int passes) {
  if (passes > kMostBoxPasses) {
    if (FbStatus status = HdrBoxFilter(heap, plane, size, kMostBoxPasses)) return status;
    return HdrBoxFilter(heap, plane, size, passes - kMostBoxPasses);
  }
  if (passes < 1) return kFbOk;
  const FbRect area = plane.view().bounds();
  OwnedPlane filtered = OwnedPlane::Allocate(heap, area.width, area.height);
  if (!filtered) return kFbNoMemory;
  const Plane whole = filtered.view();
  if (FbStatus status = FilterBands(heap, plane.view(), size, passes, nullptr, &whole, 0, nullptr))
    return status;
  std::swap(plane, filtered);
  return kFbOk;
}

FbStatus HdrBoxFilterMadeRows(FbHeap* heap, int width, int height, HdrMadeRow make, int size,
                              int passes, int batch_rows, HdrFilteredRows take) {
  if (passes < 1 || passes > kMostBoxPasses || batch_rows < 1 || batch_rows > 2 || width < 1 ||
      height < 1)
    return kFbBadArgument;
  const ConstPlane shape(nullptr, width, height);
  return FilterBands(heap, shape, size, passes, &make, nullptr, batch_rows, &take);
}

}  // namespace vxcam::hdr
