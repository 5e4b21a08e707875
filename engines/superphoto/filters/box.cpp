/*
 * Averages samples over a sliding window, along rows or down columns, at a cost per sample that
 * does not grow with the window. A running sum gains the sample that enters and loses the one that
 * leaves, so positions must be visited in order. Box holds the window's geometry and turns sums
 * into means: fixed point where the window is whole, floating point where the line's ends cut it.
 * Rows are handled by FilterRow and columns by FilterColumns, which keeps one sum per column and
 * primes it for the rows of its thread. The public functions only choose the rounding, the
 * channels and the threads.
 */
#include "engines/superphoto/filters/box.h"

#include <cstring>

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/strips.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// The members of the family differ in how they turn a sum into a mean.
enum class Whole { kNearest, kDown };
// The two can differ in a float's last bit, since the reciprocal is itself rounded before it is
// multiplied.
enum class Cut { kByReciprocal, kByDivision };

// The window as it slides along a line. Sums are unsigned so that signed samples may wrap.
template <typename T, Whole kWhole, Cut kCut>
struct Box {
  // The window is 2 * radius + 1 samples, so sizes 4 and 5 both give 5, and it is shrunk to fit
  // the line: size 9 on a line of 4 gives 3. The reciprocal is rounded down, so rounding down once
  // more would lose a step: three samples of 100 times 21845 give 99. kDown therefore adds 1, and
  // 21846 gives 100.
  Box(int size, int line_length)
      : length(line_length),
        radius(std::max(std::min(size, length - 1), 0) / 2),
        weight_q16(kOneQ16 / (2 * radius + 1) + (kWhole == Whole::kDown)) {}

  // The positions that use WholeMean. The first whole window still counts as cut.
  Range whole() const { return {radius + 1, length - 1 - radius}; }

  // The positions that the window at `position` holds.
  Range Held(int position) const {
    // Also valid for position -1, where it yields the samples 0 to radius - 1 that must be summed
    // before the first slide.
    return {std::max(position - radius, 0), std::min(position + radius, length - 1)};
  }

  T WholeMean(uint32_t sum) const {
    // The wrapped sum is read as signed again, which is right as long as the true sum fits 32
    // bits. The product needs 64.
    if constexpr (sizeof(T) > 1) return T((int64_t{int32_t(sum)} * weight_q16) >> 16);
    if constexpr (kWhole == Whole::kNearest) return T((sum * weight_q16 + kOneQ16 / 2) >> 16);
    // The raised reciprocal can overshoot on wide windows: 329 samples of 255 give 256, which
    // would become 0 as a byte.
    return T(std::min((sum * weight_q16) >> 16, 255u));
  }

  void CutMeans(int position, const uint32_t* sums, T* __restrict out, int count) const {
    const float held = float(Held(position).size());
    const float reciprocal = 1 / held;
    // The first position multiplies by the reciprocal in both variants.
    const bool divide = kCut == Cut::kByDivision && position > 0;
    for (int i = 0; i < count; ++i) {
      const float sum = float(int32_t(sums[i]));
      out[i] = T(SaturateCast((divide ? sum / held : sum * reciprocal) + 0.5f));
    }
  }

  int length;
  int radius;
  uint32_t weight_q16;
};

template <typename T>
void Add(const T* samples, uint32_t* __restrict sums, int count) {
  // Conversion to unsigned wraps negative samples modulo 2^32, and Subtract undoes it exactly.
  for (int i = 0; i < count; ++i) sums[i] += uint32_t(samples[i]);
}

template <typename T>
void Subtract(const T* samples, uint32_t* __restrict sums, int count) {
  for (int i = 0; i < count; ++i) sums[i] -= uint32_t(samples[i]);
}

// Moves the window of `count` lines on to a cut position. Their samples at position p start at
// first[p * step].
template <typename BoxType, typename T>
void SlideCut(BoxType box, int position, const T* first, ptrdiff_t step, uint32_t* sums,
              int count) {
  // With length 10 and radius 2, position 0 adds sample 2 to the primed samples 0 and 1. Position
  // 8 adds nothing and drops sample 5, leaving 6 to 9. Skipping or repeating a position would
  // spoil all later sums.
  if (position + box.radius < box.length) Add(first + (position + box.radius) * step, sums, count);
  if (position > box.radius) Subtract(first + (position - box.radius - 1) * step, sums, count);
}

// Turns changes into running totals that go on from `sums`, four at a time, and leaves the last of
// them in `sums`. The compiler will not vectorise a recurrence by itself.
template <int kChannels>
void Accumulate(uint32_t* values, int count, uint32_t (&sums)[kChannels]) {
  static_assert(kChannels <= 2);
  using Lanes = uint32_t __attribute__((vector_size(16)));
  constexpr int kEven = 4 - kChannels;  // the lane that holds the first channel's last total
  // With one channel the four lanes hold the same total; with two they alternate.
  Lanes carry = {sums[0], sums[kChannels - 1], sums[0], sums[kChannels - 1]};
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    Lanes lanes;
    std::memcpy(&lanes, values + i, sizeof lanes);
    // Adding the lanes shifted by one and then by two gives running totals in two steps. The
    // values 1, 2, 3, 4 become 1, 3, 5, 7 and then 1, 3, 6, 10; with a carry of 10 they end as 11,
    // 13, 16, 20. Two channels need only the shift by two, which adds each to its own kind.
    if (kChannels == 1) lanes += __builtin_shufflevector(Lanes{}, lanes, 3, 4, 5, 6);
    lanes += __builtin_shufflevector(Lanes{}, lanes, 2, 3, 4, 5);
    const Lanes totals = lanes + carry;
    std::memcpy(values + i, &totals, sizeof totals);
    // Uses the totals without the old carry, as that is in `carry` already.
    carry += __builtin_shufflevector(lanes, lanes, kEven, 3, kEven, 3);
  }
  for (int channel = 0; channel < kChannels; ++channel) sums[channel] = carry[channel];
  // i is a multiple of 4 at the start, so i % kChannels still names the right channel. The count
  // must be a multiple of kChannels, or the next call would begin on the wrong one.
  for (; i < count; ++i) values[i] = sums[i % kChannels] += values[i];
}

template <int kChannels, typename BoxType, typename T>
void FilterRow(BoxType box, const T* in, T* __restrict out) {
  uint32_t sums[kChannels] = {};
  const auto filter_cut = [&](int x) {
    SlideCut(box, x, in, kChannels, sums, kChannels);
    box.CutMeans(x, sums, out + x * kChannels, kChannels);
  };
  const Range whole = box.whole();

  // Leaves out sample `radius`, which the slide to position 0 adds.
  for (int x = 0; x < box.radius; ++x) Add(in + x * kChannels, sums, kChannels);
  for (int x = 0; x < whole.first; ++x) filter_cut(x);
  ForEachStrip({whole.first * kChannels, whole.size() * kChannels}, [&](Strip strip) {
    const T* const entering = in + strip.x + box.radius * kChannels;
    const T* const leaving = in + strip.x - (box.radius + 1) * kChannels;
    alignas(16) uint32_t totals[kMaxStripWidth];
    // First only the changes are stored; Accumulate then turns them into window sums that go on
    // from the last cut position and hands `sums` on to the next strip.
    for (int i = 0; i < strip.width; ++i) totals[i] = uint32_t(entering[i]) - uint32_t(leaving[i]);
    Accumulate(totals, strip.width, sums);
    std::transform(totals, totals + strip.width, out + strip.x,
                   [box](uint32_t total) { return box.WholeMean(total); });
  });
  // Starts after the whole positions even when there are none, as on a line of exactly 2 * radius
  // + 1 samples.
  for (int x = whole.first + whole.size(); x < box.length; ++x) filter_cut(x);
}

template <typename BoxType, typename T>
void SlideWhole(BoxType box, const T* entering, const T* leaving, uint32_t* __restrict sums,
                T* __restrict out, int count) {
  for (int i = 0; i < count; ++i) {
    sums[i] += uint32_t(entering[i]) - uint32_t(leaving[i]);
    out[i] = box.WholeMean(sums[i]);
  }
}

// Walks along the rows of a strip, with one running sum for each column.
template <typename BoxType, typename T>
void FilterColumns(BoxType box, PlaneView<const T> in, PlaneView<T> out, Range rows) {
  // One sum per column, so the view may be no wider than a strip.
  uint32_t sums[kMaxStripWidth];
  std::fill_n(sums, in.width, 0);
  // The window of the row before is summed afresh, so a thread needs nothing from the others. For
  // first row 10 and radius 2 it holds rows 7 to 11, and the slide to row 10 adds 12 and drops 7.
  const Range before = box.Held(rows.first - 1);
  for (int y = before.first; y <= before.last; ++y) Add(in.Row(y), sums, in.width);

  const Range whole = box.whole();
  for (int y = rows.first; y <= rows.last; ++y) {
    if (y >= whole.first && y <= whole.last) {
      SlideWhole(box, in.Row(y + box.radius), in.Row(y - box.radius - 1), sums, out.Row(y),
                 in.width);
    } else {
      SlideCut(box, y, in.data, in.stride, sums, in.width);
      box.CutMeans(y, sums, out.Row(y), in.width);
    }
  }
}

template <Whole kWhole, Cut kCut, int kChannels = 1, typename T>
void Horizontal(PlaneView<const T> source, PlaneView<T> destination, int size, int threads) {
  // FilterRow visits position 0 even on an empty line, so such a line must not reach it.
  if (source.width < kChannels) return;
  // The length counts pixels, not samples; with two channels an odd last sample is not written.
  const Box<T, kWhole, kCut> box(size, source.width / kChannels);
  ForEachRange(source.height, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      FilterRow<kChannels>(box, source.Row(y), destination.Row(y));
    }
  });
}

template <Whole kWhole, Cut kCut, typename T>
void Vertical(PlaneView<const T> source, PlaneView<T> destination, int size, int threads) {
  const Box<T, kWhole, kCut> box(size, source.height);
  ForEachRange(source.height, threads, [&](Range rows) {
    ForEachStrip({0, source.width}, [&](Strip strip) {
      // The crop keeps the full height, because windows reach into rows of other threads and
      // positions count from the picture's top.
      const FbRect columns{strip.x, 0, strip.width, source.height};
      FilterColumns(box, source.Crop(columns), destination.Crop(columns), rows);
    });
  });
}

}  // namespace

void vdBoxFilterHorizontal(ConstPlane source, Plane destination, int size, int threads) {
  Horizontal<Whole::kNearest, Cut::kByDivision>(source, destination, size, threads);
}
void vdBoxFilterVertical(ConstPlane source, Plane destination, int size, int threads) {
  Vertical<Whole::kNearest, Cut::kByReciprocal>(source, destination, size, threads);
}
void vdBoxFilterHorizontalUV(ConstPlane source, Plane destination, int size, int threads) {
  Horizontal<Whole::kDown, Cut::kByReciprocal, 2>(source, destination, size, threads);
}
// Down a column each sample meets only its own channel, so the pair needs no special handling.
void vdBoxFilterVerticalUV(ConstPlane source, Plane destination, int size, int threads) {
  Vertical<Whole::kDown, Cut::kByReciprocal>(source, destination, size, threads);
}
void vdBoxFilterHorizontal32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                             int size) {
  Horizontal<Whole::kDown, Cut::kByDivision>(source, destination, size, 1);
}
void vdBoxFilterVertical32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                           int size, int threads) {
  Vertical<Whole::kDown, Cut::kByReciprocal>(source, destination, size, threads);
}
// Rounds whole windows down where vdBoxFilterVertical takes the nearest: a sum of 5 over three
// rows gives 1 here and 2 there.
void vdBoxFilterVerticalColumnwise(ConstPlane source, Plane destination, int size) {
  Vertical<Whole::kDown, Cut::kByDivision>(source, destination, size, 1);
}
void vdBoxFilterVertical32Columnwise(PlaneView<const int32_t> source,
                                     PlaneView<int32_t> destination, int size) {
  Vertical<Whole::kDown, Cut::kByDivision>(source, destination, size, 1);
}

}  // namespace vxcam::superphoto
