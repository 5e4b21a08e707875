#include "engines/beauty/image/cell_walker.h"

namespace vxcam::beauty {
namespace {

// A byte with this many fraction bits still fits a 16-bit lane.
constexpr int kFractionBits = 8;

}  // namespace

// Cells give 2^kShift values each, and `first` counts in those.
template <int kShift>
void UpsampledRow::Enlarge(uint8_t* out, int first, int count) const {
  constexpr int kWidth = 1 << kShift;
  constexpr int kCells = 256 / kWidth;
  const int spare_bits = kFractionBits - kShift - cell_.shift_y;
  const uint16_t above_weight = uint16_t(((1 << cell_.shift_y) - down_) << spare_bits);
  const uint16_t below_weight = uint16_t(down_ << spare_bits);
  const auto edge = [&](int i) {
    return uint16_t(above_[i] * above_weight + below_[i] * below_weight);
  };
  while (count > 0) {
    const int column = std::min(first >> kShift, last_);
    const int skipped = first & (kWidth - 1);
    const int cells = std::min((skipped + count + kWidth - 1) >> kShift, kCells);
    const int inside = std::min(cells, last_ - column);

    uint16_t edges[kCells + 1];
    for (int i = 0; i <= inside; ++i) edges[i] = edge(column + i);
    std::fill(edges + inside + 1, edges + cells + 1, edge(last_));

    uint8_t values[kCells * kWidth];
    for (int i = 0; i < cells; ++i) {
      for (int k = 0; k < kWidth; ++k) {
        values[i * kWidth + k] =
            uint16_t(edges[i] * (kWidth - k) + edges[i + 1] * k) >> kFractionBits;
      }
    }
    const int done = std::min(cells * kWidth - skipped, count);
    out = std::copy_n(values + skipped, done, out);
    first += done;
    count -= done;
  }
}

void UpsampledRow::CopyTo(uint8_t* out, int first, int count, int step_shift) const {
  const int shift = cell_.shift_x - step_shift;
  const int start = first >> step_shift;
  if (start << step_shift == first && shift + cell_.shift_y <= kFractionBits) {
    if (shift == 0) return Enlarge<0>(out, start, count);
    if (shift == 1) return Enlarge<1>(out, start, count);
    if (shift == 2) return Enlarge<2>(out, start, count);
    if (shift == 3) return Enlarge<3>(out, start, count);
    if (shift == 4) return Enlarge<4>(out, start, count);
  }
  for (int i = 0; i < count; ++i) out[i] = uint8_t((*this)[first + (i << step_shift)]);
}

bool UpsampledRow::IsZero(int first, int last) const {
  const int end = std::min((last >> cell_.shift_x) + 1, last_) + 1;
  uint8_t bits = 0;
  for (int i = std::min(first >> cell_.shift_x, last_); i < end; ++i) bits |= above_[i] | below_[i];
  return bits == 0;
}

}  // namespace vxcam::beauty
