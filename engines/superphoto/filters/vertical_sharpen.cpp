/*
 * Completes a blur vertically and sharpens the image against it in the same sweep. Each entry
 * point picks a weight row and a rule: plain, by threshold, or by gain table with an optional
 * mask. SharpenVertically shares the rows out among the threads, walks them in strips of columns,
 * and hands the rule a window of blurred rows along with the image samples to change. The rules
 * are shared read-only by all parts, while each part writes only its own image rows.
 */
#include "engines/superphoto/filters/vertical_sharpen.h"

#include <optional>

#include "engines/superphoto/filters/gain_table.h"
#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/filters/separable.h"

namespace vxcam::superphoto {
namespace {

// Deep samples have ten bits.
template <typename T>
constexpr int kTop = sizeof(T) == 1 ? 255 : 1023;

constexpr GainCurve kMaskedCurve{0.7692308f, 0.86956525f, 1, 60};
constexpr GainCurve kMaskedCurve3{0.7692308f, 0.86956525f, 1, 45};
// The last value follows the sample type, so bytes and deep samples each get a curve that runs to
// their own top level.
template <typename T>
constexpr GainCurve kUnmaskedCurve{0.8f, 0.9090909f, 2, kTop<T>};
constexpr GainKnee kDefaultKnee{15, 2};

GainKnee KneeOf(MaskMode mode, float amount) {
  switch (mode) {
    case MaskMode::kTenthAbove10:
      return {10, 10};
    case MaskMode::kTenthAbove15:
      return {15, 10};
    case MaskMode::kLimitByAmount:
      // An amount of 2.5 gives a ceiling of 10. The cast saturates, so a huge amount cannot wrap
      // round to a negative ceiling.
      return GainKnee::Ceiling(SaturateCast<int16_t>(amount + amount + 5));
    default:
      return kDefaultKnee;
  }
}

// The limit keeps the product with a weighted sum of bytes within 32 bits.
int AmountQ8(float amount) {
  // The tightest case is kGauss3b, whose weights sum to 1025: 1025 * 255 * 8192 = 2,141,184,000,
  // just below the 32-bit limit of 2,147,483,647. Raising the limit even to 33 would overflow in
  // Unsharp.
  return std::clamp(SaturateCast(amount * kOneQ8), -32 * kOneQ8, 32 * kOneQ8);
}

// (1 + amount) * sample - amount * blur, each term rounded down.
template <typename T>
T Unsharp(T sample, uint32_t blur_q10, int amount_q8) {
  using Product = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
  // For a sample of 100, a blur of 90 (92160 in units of 1/1024) and an amount of 1.5 (384), this
  // is 640 * 100 >> 8 = 250. Deep samples need the 64-bit product, because 1023 * 1024 * 8192
  // exceeds 32 bits.
  const Product boosted = (Product(kOneQ8 + amount_q8) * sample) >> 8;
  // The shift by 18 removes ten bits of weight scale and eight of amount scale. In the same
  // example 92160 * 384 >> 18 = 135, and 250 - 135 = 115.
  return T(std::clamp<Product>(boosted - ((Product(blur_q10) * amount_q8) >> 18), 0, kTop<T>));
}

// A rule sharpens a run of samples, given the window of their blur and their mask weights.

template <auto kWeights, typename T>
struct PlainRule {
  // The mask weights are ignored, which is why SharpenVertically may pass a null pointer for them
  // on edge rows.
  void operator()(Window<T, kWeights.size()> window, const uint8_t*, T* __restrict row,
                  int count) const {
    for (int i = 0; i < count; ++i) {
      row[i] = Unsharp(row[i], WeightedSum<kWeights>(window, i), amount_q8);
    }
  }

  int amount_q8;
};

template <auto kWeights>
struct ThresholdRule {
  void operator()(Window<uint8_t, kWeights.size()> window, const uint8_t*, uint8_t* __restrict row,
                  int count) const {
    for (int i = 0; i < count; ++i) {
      const uint32_t blur_q10 = WeightedSum<kWeights>(window, i);
      // The detail is measured in whole levels against the blur rounded down, while Unsharp still
      // receives the blur at full precision.
      const int detail = std::abs(row[i] - int(blur_q10 >> 10));
      const int coarser_q8 = detail <= medium_limit ? amount_q8 / 2 : amount_q8;
      // Both limits are inclusive and the fine one takes precedence. With limits 6 and 12, a
      // detail of 6 gets a quarter of the amount, 7 to 12 get half, and 13 gets all of it.
      row[i] = Unsharp(row[i], blur_q10, detail <= fine_limit ? amount_q8 / 4 : coarser_q8);
    }
  }

  int amount_q8;
  int fine_limit;
  int medium_limit;
};

// Turns each detail into a change through the gain table, adds it to the sample, and lets the mask
// weight pull the result back toward the input. Bytes go through the vector path when the table
// allows it, and the plain path finishes whatever remains.
template <auto kWeights, typename T>
struct TableRule {
  using Table = GainTable<kTop<T>>;

  void operator()(Window<T, kWeights.size()> window, const uint8_t* protection, T* __restrict row,
                  int count) const {
    int done = 0;
    if constexpr (sizeof(T) == 1) {
      if (gains.ReadsSmallDetailsInBytes()) done = SharpenInVectors(window, protection, row, count);
    }
    // The window is a copy, so its taps can be moved. If 96 of 100 samples are done, taps, mask
    // weights and row must all advance by 96 to stay aligned for the last four.
    for (const T*& tap : window) tap += done;
    SharpenPlainly(window, protection + done, row + done, count - done);
  }

  // The look-up has a loop of its own so that the other two are vectorised.
  void SharpenPlainly(Window<T, kWeights.size()> window, const uint8_t* protection,
                      T* __restrict row, int count) const {
    // The buffer bounds `count`: a caller may pass no more than kMaxStripWidth samples, which
    // ForEachStrip ensures.
    int16_t change[kMaxStripWidth];
    for (int i = 0; i < count; ++i) {
      int detail = QuarterDetail<kWeights>(row[i], window, i);
      // Byte details stay within +-1020. A 16-bit sample may lie above 1023, and four times such a
      // value need not fit int16_t, so the clamp has to come before the narrowing.
      if (sizeof(T) > 1) detail = std::clamp(detail, -Table::kMaxDetail, Table::kMaxDetail);
      change[i] = int16_t(detail);
    }
    // Quarter-level details go in and whole-level changes come out, in the same buffer.
    gains.LookUp(change, count);
    for (int i = 0; i < count; ++i) {
      // Without this cap a stray deep sample above 32767 would turn negative in int16_t.
      const int16_t sample = int16_t(std::min<T>(row[i], kTop<T>));
      const int16_t sharpened = std::clamp<int16_t>(int16_t(sample + change[i]), 0, kTop<T>);
      row[i] = T(Mix(protection[i], sample, sharpened));
    }
  }

  // The same for bytes, sixteen at a time, in one sweep: SharpenPlainly's steps, each in vectors,
  // and the gains looked up in them. Returns the samples done, whole vectors' worth of them.
  int SharpenInVectors(const Window<uint8_t, kWeights.size()>& window, const uint8_t* protection,
                       uint8_t* __restrict row, int count) const {
    namespace hn = simd::hn;
    constexpr size_t kRadius = kWeights.size() / 2;
    // The split keeps every sum within 16 bits. For kGauss4 the high parts are 14, 62, 103, 62, 14
    // and the low parts 0, 2, 0, 2, 0; an area of 255 gives 65025 + (1020 >> 2) = 65280.
    constexpr auto kHigh = MapWeights(kWeights, [](int weight) { return weight / 4; });
    constexpr auto kLow = MapWeights(kWeights, [](int weight) { return weight % 4; });
    const hn::FixedTag<uint8_t, 16> bytes;
    const hn::Half<decltype(bytes)> half_bytes;
    const hn::FixedTag<uint16_t, 8> words;
    const typename Table::Words signed_words;
    using Words = hn::Vec<decltype(words)>;

    // QuarterDetail: 4 * sample less the blur in quarter levels, floored, in 16-bit lanes.
    const auto quarter_details = [&](int i, Words sample, auto half) {
      const auto tap = [&](size_t k) {
        // Sixteen bytes are loaded and `half` picks the eight to widen, so the two calls for one
        // vector of samples cover its lower and upper halves.
        return hn::PromoteTo(words, half(hn::LoadU(bytes, window[k] + i)));
      };
      Words high = hn::Mul(tap(kRadius), hn::Set(words, uint16_t(kHigh[kRadius])));
      Words low = hn::Zero(words);
      // Weights divisible by four have no low part and need no multiplication; for kGauss3 that
      // holds for the whole row.
      if (kLow[kRadius] != 0) low = hn::Mul(tap(kRadius), hn::Set(words, uint16_t(kLow[kRadius])));
      for (size_t k = 0; k < kRadius; ++k) {
        const Words pair = hn::Add(tap(k), tap(2 * kRadius - k));
        high = hn::Add(high, hn::Mul(pair, hn::Set(words, uint16_t(kHigh[k]))));
        if (kLow[k] != 0) low = hn::Add(low, hn::Mul(pair, hn::Set(words, uint16_t(kLow[k]))));
      }
      const Words blur = hn::ShiftRight<6>(hn::Add(high, hn::ShiftRight<2>(low)));
      // The subtraction may wrap, yet the signed reading is right because the true value lies
      // within +-1020: 40 - 44 becomes 65532, which reads as -4.
      return hn::BitCast(signed_words, hn::Sub(hn::ShiftLeft<2>(sample), blur));
    };
    const auto lower = [&](auto v) { return hn::LowerHalf(half_bytes, v); };
    const auto upper = [&](auto v) { return hn::UpperHalf(half_bytes, v); };
    // Mix: in sixteenths, wrapping and cut to a byte as the plain arithmetic is.
    const auto mix = [&](Words weight, Words sample, Words sharpened) {
      const Words rest = hn::Sub(hn::Set(words, uint16_t(kFullMaskWeight)), weight);
      // With weight 4, sample 100 and sharpened value 120, this is (400 + 12 * 120) >> 4 = 115.
      const Words mixed =
          hn::ShiftRight<4>(hn::Add(hn::Mul(weight, sample), hn::Mul(rest, sharpened)));
      // DemoteTo saturates, so the bits above the low byte are masked off first to make it cut
      // instead.
      return hn::DemoteTo(half_bytes,
                          hn::BitCast(signed_words, hn::And(mixed, hn::Set(words, 0xff))));
    };

    const int done = simd::WholeVectors(count, 16);
    for (int i = 0; i < done; i += 16) {
      const auto samples = hn::LoadU(bytes, row + i);
      const Words first_samples = hn::PromoteTo(words, lower(samples));
      const Words second_samples = hn::PromoteTo(words, upper(samples));
      // Each half is worked out from the samples as loaded, before the store at the end of the
      // step replaces them.
      auto first = quarter_details(i, first_samples, lower);
      auto second = quarter_details(i, second_samples, upper);
      gains.LookUp(first, second);
      // The sum of a byte and a gain within +-255 fits 16 bits; saturating to a byte clamps it.
      const auto sharpened = hn::Combine(
          bytes,
          hn::DemoteTo(half_bytes, hn::Add(hn::BitCast(signed_words, second_samples), second)),
          hn::DemoteTo(half_bytes, hn::Add(hn::BitCast(signed_words, first_samples), first)));
      // Combine takes the upper half first, here as above; the order must match the `upper` and
      // `lower` used to split the vectors, or groups of eight pixels would change places.
      const auto weights = hn::LoadU(bytes, protection + i);
      const auto mixed = hn::Combine(bytes,
                                     mix(hn::PromoteTo(words, upper(weights)), second_samples,
                                         hn::PromoteTo(words, upper(sharpened))),
                                     mix(hn::PromoteTo(words, lower(weights)), first_samples,
                                         hn::PromoteTo(words, lower(sharpened))));
      hn::StoreU(mixed, bytes, row + i);
    }
    return done;
  }

  Table gains;
};

// The defaults mean no special edge rows and an empty mask. Without `edge_amount` the rule also
// handles the outermost rows, with the nearest row of the blur standing in for taps beyond the
// plane.
struct Sweep {
  std::optional<float> edge_amount;  // sharpens plainly the rows whose taps leave the plane
  ConstPlane mask;
  uint8_t full_weight = kFullMaskWeight;
};

// An output depends on no other sample of the image, so parts can own whole rows.
template <auto kWeights, typename T, typename Rule>
void SharpenVertically(PlaneView<const T> blurred, PlaneView<T> image, const Rule& rule,
                       const Sweep& sweep, int threads) {
  // The five taps of kGauss4 make two edge rows at the top and two at the bottom, so a plane of
  // four rows or fewer is sharpened plainly throughout. With 0 edge rows the test in the loop
  // never holds and `edge_rule` goes unused.
  const int edge_rows = sweep.edge_amount ? kWeights.size() / 2 : 0;
  const PlainRule<kWeights, T> edge_rule{AmountQ8(sweep.edge_amount.value_or(0))};
  const MaskScale mask_column(sweep.mask.width, blurred.width);
  const MaskScale mask_row(sweep.mask.height, blurred.height);
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    const Range rows = vdSplitRangeGuided(part, blurred.height - 1);
    // A part finishes all its rows in one strip before moving to the next; a width of 5000 gives
    // strips of 2048, 2048 and 904. A strip may end inside an interleaved pixel, which is harmless
    // because samples are treated independently.
    ForEachStrip({0, blurred.width}, [&](Strip strip) {
      MaskStrip mask(sweep.mask, strip, mask_column, sweep.full_weight);
      for (int y = rows.first; y <= rows.last; ++y) {
        const auto window = VerticalWindow<kWeights.size()>(blurred, strip.x, y);
        T* const row = image.Row(y) + strip.x;
        if (y < edge_rows || y >= blurred.height - edge_rows) {
          edge_rule(window, nullptr, row, strip.width);
        } else {
          // The scale turns the image row into a row of the mask, which may have a different
          // height.
          rule(window, mask.Weights(mask_row(y)), row, strip.width);
        }
      }
    });
  });
}

template <auto kWeights>
void SharpenPlainly(ConstPlane blurred, Plane image, float amount, int threads) {
  const PlainRule<kWeights, uint8_t> rule{AmountQ8(amount)};
  // The empty sweep suffices because the plain rule would treat edge rows no differently.
  SharpenVertically<kWeights>(blurred, image, rule, {}, threads);
}

template <auto kWeights>
void SharpenByThreshold(ConstPlane blurred, Plane image, float amount, float threshold,
                        int threads) {
  const ThresholdRule<kWeights> rule{AmountQ8(amount), SaturateCast(FineLimit(threshold)),
                                     SaturateCast(MediumLimit(threshold))};
  // Edge rows get the full amount even where the detail is below the limits.
  SharpenVertically<kWeights>(blurred, image, rule, {.edge_amount = amount}, threads);
}

template <typename T>
void SharpenByTable(PlaneView<const T> blurred, PlaneView<T> image, float amount, float threshold,
                    int threads) {
  const TableRule<kGauss4, T> rule{{kUnmaskedCurve<T>, amount, threshold}};
  // No mask is set, so nothing is mixed back and the table alone limits the change.
  SharpenVertically<kGauss4>(blurred, image, rule, {.edge_amount = amount}, threads);
}

template <auto kWeights>
void SharpenThroughMask(ConstPlane blurred, Plane image, float amount, float threshold,
                        ConstPlane mask, GainKnee knee, int threads) {
  const TableRule<kWeights, uint8_t> rule{{kMaskedCurve, amount, threshold, knee}};
  // No edge amount is given, so the outermost rows keep the limited gains and the mask's
  // protection as well.
  SharpenVertically<kWeights>(blurred, image, rule, {.mask = mask}, threads);
}

}  // namespace

// The four plain variants differ only in their weight row.
void GaussNegaVertical3b(ConstPlane blurred, Plane image, float amount, int threads) {
  SharpenPlainly<kGauss3b>(blurred, image, amount, threads);
}
void GaussNegaVertical4(ConstPlane blurred, Plane image, float amount, int threads) {
  SharpenPlainly<kGauss4>(blurred, image, amount, threads);
}
void GaussNegaVertical5(ConstPlane blurred, Plane image, float amount, int threads) {
  SharpenPlainly<kGauss5>(blurred, image, amount, threads);
}
void GaussNegaVertical7b(ConstPlane blurred, Plane image, float amount, int threads) {
  SharpenPlainly<kGauss7b>(blurred, image, amount, threads);
}

void GaussNegaVertical3WithThreshold(ConstPlane blurred, Plane image, float amount, float threshold,
                                     int threads) {
  SharpenByThreshold<kGauss3>(blurred, image, amount, threshold, threads);
}
void GaussNegaVertical5WithThreshold(ConstPlane blurred, Plane image, float amount, float threshold,
                                     int threads) {
  SharpenByThreshold<kGauss5>(blurred, image, amount, threshold, threads);
}
void GaussNegaVertical7bWithThreshold(ConstPlane blurred, Plane image, float amount,
                                      float threshold, int threads) {
  SharpenByThreshold<kGauss7b>(blurred, image, amount, threshold, threads);
}

void GaussNegaVertical4WithLut(ConstPlane blurred, Plane image, float amount, float threshold,
                               int threads) {
  SharpenByTable(blurred, image, amount, threshold, threads);
}
void GaussNegaVerticalRGB4(PlaneView<const uint16_t> blurred, PlaneView<uint16_t> image,
                           float amount, float threshold, int threads) {
  // The deep sample type of the planes selects the 1023 curve, 64-bit products on edge rows, and
  // the plain table path.
  SharpenByTable(blurred, image, amount, threshold, threads);
}

void GaussNegaVertical3WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, int threads) {
  // This kernel bypasses SharpenThroughMask because it has its own curve, mask scale and edge
  // handling. Its first and last rows ignore the mask, so they are sharpened even where it
  // protects fully.
  const TableRule<kGauss3, uint8_t> rule{{kMaskedCurve3, amount, threshold, kDefaultKnee}};
  const Sweep sweep{.edge_amount = amount, .mask = mask, .full_weight = 8};
  SharpenVertically<kGauss3>(blurred, image, rule, sweep, threads);
}
void GaussNegaVertical4WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads) {
  // KneeOf is not used here: kTenthAbove10 means a ceiling of 3 for this kernel, and every other
  // mode gets the default knee.
  const GainKnee knee = mode == MaskMode::kTenthAbove10 ? GainKnee::Ceiling(3) : kDefaultKnee;
  SharpenThroughMask<kGauss4>(blurred, image, amount, threshold, mask, knee, threads);
}
void GaussNegaVertical6WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads) {
  // The knee depends on the amount only in mode kLimitByAmount; the same holds for the seven-tap
  // version below.
  SharpenThroughMask<kGauss6>(blurred, image, amount, threshold, mask, KneeOf(mode, amount),
                              threads);
}
void GaussNegaVertical7WithMask(ConstPlane blurred, Plane image, float amount, float threshold,
                                ConstPlane mask, MaskMode mode, int threads) {
  SharpenThroughMask<kGauss7>(blurred, image, amount, threshold, mask, KneeOf(mode, amount),
                              threads);
}

}  // namespace vxcam::superphoto
