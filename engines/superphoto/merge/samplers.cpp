// Fetching is kept apart from arithmetic, so that the arithmetic runs in vectors.
//
// Every position converted here lies in the frame, where Track::Inside found it or Track::Clamp put
// it, so a plain conversion of it is exact; SaturateCast would cost these loops their vectors.
#include "engines/superphoto/merge/samplers.h"

#include <bit>
#include <cstring>

#include "engines/superphoto/runtime/byte_vector.h"

namespace vxcam::superphoto::inline merge {
namespace {

// Row r of patch i goes to rows[r] + i * (the patch's width).
template <int kRows>
using PatchRows = std::array<uint8_t*, kRows>;

template <int kColumns, int kRows>
void CopyPatch(ConstPlane frame, int offset, int i, PatchRows<kRows> rows) {
  const uint8_t* patch = frame.data + offset;
  for (int r = 0; r < kRows; ++r)
    std::memcpy(rows[r] + i * kColumns, patch + r * frame.stride, kColumns);
}

// Where position i starts in the frame's bytes.
int OffsetOf(ConstPlane frame, const Track& track, int i) {
  return int(track.y[i]) * frame.stride + int(track.x[i]);
}

// Where eight patches of two columns lie within sixteen bytes, which is wherever the output is no
// coarser than the frame and the line stays on one row, a shuffle fetches them all. Returns what is
// left of `run`.
template <int kRows>
Range ShufflePatches(ConstPlane frame, const Track& track, Range run, PatchRows<kRows> rows) {
  constexpr int kWindow = sizeof(ByteVector);
  constexpr int kBatch = kWindow / 2;
  using Positions = float __attribute__((vector_size(kBatch * 4)));
  using Offsets = int32_t __attribute__((vector_size(kBatch * 4)));
  static_assert(std::endian::native == std::endian::little);
  // The shuffle fetches patch k, which starts at byte `left` of the window, into bytes 2 k and
  // 2 k + 1: from bytes left and left + 1.
  constexpr ByteVector kNextInOddBytes = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

  // With a step of 0 or more the positions are in order, so that cutting the run's end below keeps
  // every window inside the frame's row, and offsets that are close together lie on one row. Eight
  // positions a step s apart span 7 s columns, so from s > 15/7 on no batch fits a window: 3 is a
  // round bound above that. A frame narrower than four windows would lose more than a quarter of
  // its columns to that cut, and is left to CopyPatch whole. The shuffle fetches the bytes that
  // CopyPatch does, so neither bound moves an output.
  if (!(track.x_step >= 0 && track.x_step < 3 && frame.width >= 4 * kWindow)) return run;
  int last = run.last;
  while (last >= run.first && track.x[last] > float(frame.width - kWindow)) --last;
  if (last < run.first) return run;

  // Short rows of many frames defeat the processor's own prefetching, so the next is asked for.
  const int lowest = int(std::max(track.y[run.first], track.y[last]));
  const int next_row = lowest + kRows < frame.height ? kRows * frame.stride : 0;

  // The batch's offsets are made in registers, as OffsetOf makes each.
  int i = run.first;
#pragma GCC unroll 2
  for (; i + kBatch - 1 <= last; i += kBatch) {
    Positions x, y;
    std::memcpy(&x, track.x + i, sizeof x);
    std::memcpy(&y, track.y + i, sizeof y);
    const Offsets batch =
        __builtin_convertvector(y, Offsets) * frame.stride + __builtin_convertvector(x, Offsets);
    const int first = batch[0];
    __builtin_prefetch(frame.data + first + next_row);
    if (uint32_t(batch[kBatch - 1] - first) > kWindow - 2) [[unlikely]] {
      for (int k = 0; k < kBatch; ++k) CopyPatch<2, kRows>(frame, batch[k], i + k, rows);
      continue;
    }
    // Every offset lies within 14 of the first, so that the difference of their low bytes, each
    // taken twice, is that of the offsets.
    const auto lower = std::bit_cast<ByteVector>(__builtin_shufflevector(batch, batch, 0, 1, 2, 3));
    const auto upper = std::bit_cast<ByteVector>(__builtin_shufflevector(batch, batch, 4, 5, 6, 7));
    const ByteVector twice = __builtin_shufflevector(lower, upper, 0, 0, 4, 4, 8, 8, 12, 12, 16, 16,
                                                     20, 20, 24, 24, 28, 28);
    const ByteVector lanes = twice - uint8_t(first) + kNextInOddBytes;
    for (int r = 0; r < kRows; ++r)
      StoreBytes(Shuffle(LoadBytes(frame.data + first + r * frame.stride), lanes), rows[r] + 2 * i);
  }
  return {i, run.last};
}

// Fetches the kColumns x kRows pixels that start at each truncated position.
template <int kColumns, int kRows>
void Gather(ConstPlane frame, Track& track, PatchRows<kRows> rows) {
  const auto gather_at_edge = [&](int i) {
    track.Clamp(i, 0, float(frame.width - 1), float(frame.height - 1));
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c)
        rows[r][i * kColumns + c] = frame.ClampedAt(int(track.x[i]) + c, int(track.y[i]) + r);
    }
  };
  Range inside = track.Inside({0, 0, frame.width - kColumns + 1, frame.height - kRows + 1});
  for (int i = 0; i < inside.first; ++i) gather_at_edge(i);
  for (int i = inside.last + 1; i < track.count; ++i) gather_at_edge(i);

  if (kColumns == 2) inside = ShufflePatches<kRows>(frame, track, inside, rows);
  alignas(16) int offsets[kStripWidth];
#pragma GCC unroll 4
  for (int i = inside.first; i <= inside.last; ++i) offsets[i] = OffsetOf(frame, track, i);
  for (int i = inside.first; i <= inside.last; ++i)
    CopyPatch<kColumns, kRows>(frame, offsets[i], i, rows);
}

// The four pixels around each position of a track.
class Neighbours {
 public:
  Neighbours(ConstPlane frame, Track& track) : track_(track) {
    Gather<2, 2>(frame, track, {upper_, lower_});
  }

  // samples[i] = blend(the four pixels, x, y)
  template <typename Blend>
  void Interpolate(Range run, uint8_t* __restrict samples, Blend blend) const {
    for (int i = run.first; i <= run.last; ++i) {
      samples[i] = uint8_t(blend(upper_[2 * i], upper_[2 * i + 1], lower_[2 * i], lower_[2 * i + 1],
                                 track_.x[i], track_.y[i]));
    }
  }

 private:
  const Track& track_;
  alignas(16) uint8_t upper_[2 * kStripWidth];
  alignas(16) uint8_t lower_[2 * kStripWidth];
};

float FractionOf(float position) { return position - float(int(position)); }

// Here a position fits 16.16 exactly and the product of its fractions fits 31 bits. The fractions
// then need no floating-point arithmetic, which compilers keep out of ARMv7's vector unit. Below
// 32768 a position times 65536 fits an int. From 128 on a float has at most 16 fraction bits, so
// its 16.16 fraction is exact, and from 256 on at most 15, so that a column's fraction is even and
// halves without loss.
constexpr FbRect kExactIn16Bits = {256, 128, 32768 - 256, 32768 - 128};

Fractions ExactFractions(float x, float y) {
  const auto fraction = [](float position) {
    constexpr uint32_t kTimes65536 = 16 << 23;
    return int(std::bit_cast<float>(std::bit_cast<uint32_t>(position) + kTimes65536)) & 0xffff;
  };
  // The conversion rounds the product just as a single-precision multiplication would.
  return {fraction(x), fraction(y), int(float((fraction(x) >> 1) * fraction(y))) >> 15};
}

}  // namespace

void SamplePixels(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Gather<1, 1>(frame, track, {samples});
}

void SamplePairs(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Gather<2, 1>(frame, track, {samples});
}

void SampleQuads(ConstPlane frame, Track& track, Destination to, uint8_t* samples) {
  for (int i = 0; i < track.count; ++i) {
    track.Clamp(i, 0, float(frame.width - 1), float(frame.height - 1));
    const int x = int(track.x[i]) & ~1;
    const int y = (int(track.y[i]) & ~1) + to.row;
    samples[2 * i] = frame.ClampedAt(x, y);
    samples[2 * i + 1] = frame.ClampedAt(x + 1, y);
  }
}

void SampleFixedPoint(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  const Neighbours neighbours(frame, track);
  const Range exact = track.Inside(kExactIn16Bits);
  neighbours.Interpolate(exact, samples, [](int a, int b, int c, int d, float x, float y) {
    return BlendFixedPoint(a, b, c, d, ExactFractions(x, y));
  });
  for (const Range rest : {Range{0, exact.first - 1}, Range{exact.last + 1, track.count - 1}}) {
    neighbours.Interpolate(rest, samples, [](int a, int b, int c, int d, float x, float y) {
      return BlendFixedPoint(a, b, c, d, Fractions::Of(FractionOf(x), FractionOf(y)));
    });
  }
}

void SampleFloat(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  const auto blend = [](int a, int b, int c, int d, float x, float y) {
    return BlendFloat(a, b, c, d, FractionOf(x), FractionOf(y));
  };
  Neighbours(frame, track).Interpolate({0, track.count - 1}, samples, blend);
}

}  // namespace vxcam::superphoto::inline merge
