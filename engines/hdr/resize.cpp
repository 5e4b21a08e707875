#include "engines/hdr/resize.h"

#include "engines/common/numeric.h"
#include "engines/common/simd.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/strips.h"
#include "platform/trace.h"
#include "vxcam/hdr.h"

namespace vxcam::hdr {
namespace {

// The two source samples around an output position.
struct Tap {
  int first;
  int second;
  int fraction_q8;
};

Tap TapAt(int64_t position_q8, int size) {
  const int first = std::min(int(position_q8 >> 8), size - 1);
  return {first, std::min(first + 1, size - 1), int(position_q8 & 255)};
}

// Planes advance by a truncated 16.16 step.
class SteppedAxis {
 public:
  SteppedAxis(int from, int to)
      : size_(from),
        step_q16_((int64_t{from} << 16) / to),
        inner_(int(((int64_t{to} << 16) / from * (from - 1) + 65535) >> 16)) {}

  Tap operator()(int i) const {
    return i < inner_ ? TapAt(i * step_q16_ >> 8, size_) : Tap{size_ - 1, size_ - 1, 0};
  }

 private:
  int size_;
  int64_t step_q16_;
  int inner_;  // outputs that lie before the last source sample
};

// Interleaved components find each position afresh.
struct ExactAxis {
  Tap operator()(int i) const { return TapAt(int64_t{i} * from * 256 / to, from); }

  int from;
  int to;
};

template <typename Sample>
int Bilinear(Sample sample, Tap x, Tap y) {
  const auto column = [&](int at) {
    return 256 * sample(at, y.first) + y.fraction_q8 * (sample(at, y.second) - sample(at, y.first));
  };
  const int left = column(x.first);
  return (256 * left + x.fraction_q8 * (column(x.second) - left) + 32768) >> 16;
}

// Rows [first_row, end_row) of the output.
template <typename Axis, typename Source, typename Destination>
void ResizeComponent(Source source, Destination destination, int first_row, int end_row) {
  if (destination.width == 0 || destination.height == 0 || source.width == 0 || source.height == 0)
    return;
  const Axis columns{source.width, destination.width};
  const Axis rows{source.height, destination.height};
  const auto sample = [source](int x, int y) { return source.At(x, y); };
  // The taps of a run of columns are found once for all the rows.
  constexpr int kRunColumns = 256;
  Tap taps[kRunColumns];
  for (int first_column = 0; first_column < destination.width; first_column += kRunColumns) {
    const int run = std::min(kRunColumns, destination.width - first_column);
    for (int i = 0; i < run; ++i) taps[i] = columns(first_column + i);
    for (int y = first_row; y < end_row; ++y) {
      const Tap row = rows(y);
      for (int i = 0; i < run; ++i)
        destination.At(first_column + i, y) = Bilinear(sample, taps[i], row);
    }
  }
}

// 4:2:2 chroma at every pixel: three parts its own pair's value, one part the nearer neighbour's.
int HdrUpsample422(Channel chroma, int x, int y) {
  const auto pair = [&](int k) { return chroma.At(std::clamp(k, 0, chroma.width - 1), y); };
  return (3 * pair(x / 2) + (x & 1 ? pair(x / 2 + 1) + 2 : pair(x / 2 - 1) + 1)) >> 2;
}

void ResizeInterleavedChroma(Channel source, Channel destination, ExactAxis columns,
                             ExactAxis rows) {
  const auto sample = [source](int x, int y) { return HdrUpsample422(source, x, y); };
  for (int y = 0; y < destination.height; ++y) {
    for (int pair = 0; pair < destination.width; ++pair) {
      const int sum = Bilinear(sample, columns(2 * pair), rows(y)) +
                      Bilinear(sample, columns(2 * pair + 1), rows(y));
      destination.At(pair, y) = (sum + (pair & 1)) >> 1;  // alternating, so that the mean holds
    }
  }
}

// In the final enlargement a position is a sample and a Q10 fraction in (0, 1024].
struct EnlargedPosition {
  EnlargedPosition(int index, int step_q10)
      : sample(int(std::max<int64_t>(int64_t{index} * step_q10 - 1, 0) >> 10)),
        fraction_q10(int(int64_t{index} * step_q10 - int64_t{sample} * kOneQ10)) {}

  int sample;
  int fraction_q10;
};

// p00 moved by its differences to the other three, which the two fractions weigh: the same as
// weighing the four samples, with three products in place of four.
inline uint8_t BlendQuad(int p00, int p01, int p10, int p11, int fx, int fy) {
  const int across = p01 - p00, down = p10 - p00, twist = p11 - p10 - across;
  return p00 + ((fx * across + fy * down + (fx * fy >> 10) * twist + 512) >> 10);
}

namespace hn = simd::hn;
using Words = hn::FixedTag<int16_t, 8>;

// BlendQuad of eight outputs of a run, in 16-bit lanes but for the sums of products, which pairs of
// lanes make: (fx, fy) . (across, down) and (fx * fy >> 10, 1) . (twist, 512), where the weight of
// the twist is the high half of (fx << 5) * (fy << 1), each of which fits 16 unsigned bits.
inline hn::Vec<Words> BlendQuads(const uint8_t* above, const uint8_t* below, hn::Vec<Words> fx,
                                 int fy) {
  const Words words;
  const hn::Rebind<uint8_t, Words> bytes;
  const hn::Rebind<uint16_t, Words> unsigned_words;
  const hn::Repartition<int32_t, Words> sums;
  const hn::Half<Words> half_words;
  const auto sample = [&](const uint8_t* at) { return hn::PromoteTo(words, hn::LoadU(bytes, at)); };
  const auto p00 = sample(above), p01 = sample(above + 1);
  const auto p10 = sample(below), p11 = sample(below + 1);
  const auto across = hn::Sub(p01, p00), down = hn::Sub(p10, p00);
  const auto twist = hn::Sub(hn::Sub(p11, p10), across);
  const auto twist_weight =
      hn::BitCast(words, hn::MulHigh(hn::BitCast(unsigned_words, hn::ShiftLeft<5>(fx)),
                                     hn::Set(unsigned_words, uint16_t(fy << 1))));
  const auto fy_lanes = hn::Set(words, int16_t(fy)), one = hn::Set(words, 1);
  const auto rounding = hn::Set(words, 512);
  // Each half of the lanes: the pairs' products, summed.
  const auto steps = [&](auto interleave) {
    auto extra = hn::Zero(sums);
    auto sum = hn::ReorderWidenMulAccumulate(sums, interleave(fx, fy_lanes),
                                             interleave(across, down), hn::Zero(sums), extra);
    sum = hn::ReorderWidenMulAccumulate(sums, interleave(twist_weight, one),
                                        interleave(twist, rounding), sum, extra);
    return hn::DemoteTo(half_words, hn::ShiftRight<10>(hn::RearrangeToOddPlusEven(sum, extra)));
  };
  const auto lower = steps([&](auto a, auto b) { return hn::InterleaveLower(words, a, b); });
  const auto upper = steps([&](auto a, auto b) { return hn::InterleaveUpper(words, a, b); });
  return hn::Add(p00, hn::Combine(words, upper, lower));
}

// Outputs [0, run) of a run into every kOutStep-th byte from `out`, which holds at least
// kOutStep * run bytes: so, for 2, the interleaved plane's other bytes are read and written back.
template <int kOutStep>
void EnlargeRun(const uint8_t* above, const uint8_t* below, int fx, int drain, int fy, uint8_t* out,
                int run) {
  const Words words;
  constexpr int kLanes = int(hn::MaxLanes(words));
  const auto lane_drain = hn::Mul(hn::Iota(words, 0), hn::Set(words, int16_t(drain)));
  const int whole = simd::WholeVectors(run, kLanes);
  for (int i = 0; i < whole; i += kLanes) {
    const auto fractions = hn::Sub(hn::Set(words, int16_t(fx - i * drain)), lane_drain);
    const auto blended = BlendQuads(above + i, below + i, fractions, fy);
    if constexpr (kOutStep == 1) {
      const hn::Rebind<uint8_t, Words> bytes;
      hn::StoreU(hn::DemoteTo(bytes, blended), bytes, out + i);
    } else {
      // Little-endian words of bytes 0 to 255 hold each in their even byte.
      const hn::Repartition<uint8_t, Words> pairs;
      const auto kept = hn::LoadU(pairs, out + 2 * i);
      hn::StoreU(hn::OddEven(kept, hn::BitCast(pairs, blended)), pairs, out + 2 * i);
    }
  }
  for (int i = whole; i < run; ++i)
    out[i * kOutStep] =
        BlendQuad(above[i], above[i + 1], below[i], below[i + 1], fx - i * drain, fy);
}

// The scale is close to 1, so long runs of outputs each take the next source sample while the
// fraction drains by a fixed amount. Such a run needs no gathering and goes in vectors.
template <int kOutStep>
void EnlargeRow(const uint8_t* above, const uint8_t* below, int width, int fy,
                uint8_t* __restrict out, int out_width) {
  const int step_q10 = int(int64_t{width} * kOneQ10 / out_width);
  const int drain = kOneQ10 - step_q10;
  for (int x = 0; x < out_width;) {
    const auto [column, fx] = EnlargedPosition(x, step_q10);
    int run = std::min(out_width - 1 - x, width - 1 - column);
    if (drain > 0 || fx == 0) run = std::min(run, fx == 0 ? 1 : DivideRoundingUp(fx, drain));
    if (run == 0) {
      const int last = std::min(column + 1, width - 1);
      out[x++ * kOutStep] = BlendQuad(0, above[last], 0, below[last], kOneQ10, fy);
      continue;
    }
    EnlargeRun<kOutStep>(above + column, below + column, fx, drain, fy, out + x * kOutStep, run);
    x += run;
  }
}

template <int kOutStep>
void EnlargeRows(ConstPlane source, Channel destination, int first_row, int end_row) {
  const int step_q10 = int(int64_t{source.height} * kOneQ10 / destination.height);
  for (int y = first_row; y < end_row; ++y) {
    const auto [row, fy] = EnlargedPosition(y, step_q10);
    EnlargeRow<kOutStep>(source.Row(row), source.ClampedRow(row + 1), source.width, fy,
                         destination.Row(y), destination.width);
  }
}

}  // namespace

void HdrResizePlane(ConstPlane source, Plane destination) {
  ResizeComponent<SteppedAxis>(source, destination, 0, destination.height);
}

void HdrResizeRows(Channel source, Plane destination, int first_row, int end_row) {
  if (source.step == 1) {
    const ConstPlane plane(source.data, source.width, source.height, source.stride);
    ResizeComponent<SteppedAxis>(plane, destination, first_row, end_row);
  } else {
    ResizeComponent<ExactAxis>(source, destination, first_row, end_row);
  }
}

FbStatus HdrResize(const FbImage& source, const FbImage& destination) {
  if (!IsAccepted(source.format) && source.format != kFbFormatGray) return kHdrBadFormat;
  const Components from(source), to(destination);
  for (int i = 0; i < 3 && from[i]; ++i) {
    if (from[i].step == 1) {
      HdrResizePlane(PlaneBytes(source, i), PlaneBytes(destination, i));
    } else if (i > 0 && IsInterleaved422(source.format)) {
      ResizeInterleavedChroma(from[i], to[i], {source.width, destination.width},
                              {source.height, destination.height});
    } else {
      ResizeComponent<ExactAxis>(from[i], to[i], 0, to[i].height);
    }
  }
  return kFbOk;
}

void HdrPlaneToInterleaved(const FbImage& source, const FbImage& destination) {
  const TraceScope trace(__func__);
  const YccView to = YccView::Of(destination);
  ForEachBand({0, 0, destination.width, destination.height}, [&](FbRect rows, int) {
    EnlargeRows<1>(LumaPlane(source), to.y, rows.y, Bottom(rows));
    EnlargeRows<2>(PlaneBytes(source, 1), to.cb, rows.y / 2, Bottom(rows) / 2);
    EnlargeRows<2>(PlaneBytes(source, 2), to.cr, rows.y / 2, Bottom(rows) / 2);
  });
  if (destination.width % 2 != 0) {
    const Plane chroma = PlaneBytes(destination, 1);
    FillPlane(chroma.Crop({chroma.width - 1, 0, 1, chroma.height}), 128);  // half a pair
  }
}

}  // namespace vxcam::hdr
