// How much a sharpener adds to a sample for each size of its detail.
#pragma once

#include "engines/common/numeric.h"
#include "engines/common/simd.h"

namespace vxcam::superphoto {

// Fine and medium details, where the noise lives, get only part of the amount.
struct GainCurve {
  float fine_factor;
  float medium_factor;
  float threshold_scale;
  float cap;  // in levels
};

// The largest fine and medium details, in whole levels.
inline float FineLimit(float threshold) { return std::trunc(0.75f * threshold); }
inline float MediumLimit(float threshold) { return std::trunc(1.5f * threshold); }

// Above `knee` a gain grows only by one in `divisor`. The default changes nothing.
struct GainKnee {
  static constexpr GainKnee Ceiling(int most) { return {most, INT32_MAX}; }
  constexpr int operator()(int gain) const {
    return gain > knee ? knee + (gain - knee) / divisor : gain;
  }

  int knee = 0;
  int divisor = 1;
};

// For samples of 0 ... kTop.
template <int kTop>
class GainTable {
 public:
  static constexpr int kMaxDetail = 4 * kTop;

  GainTable(GainCurve curve, float amount, float threshold, GainKnee knee = {}) {
    const float fine = curve.threshold_scale * FineLimit(threshold);
    const float medium = curve.threshold_scale * MediumLimit(threshold);
    for (int detail = 0; detail <= kMaxDetail; ++detail) {
      const float levels = float(detail) * 0.25f;
      const float factor = levels <= fine     ? curve.fine_factor
                           : levels <= medium ? curve.medium_factor
                                              : 1.0f;
      const int gain = knee(SaturateCast<int16_t>(std::min(levels * (amount * factor), curve.cap)));
      gains_[kMaxDetail + detail] = int16_t(std::max(gain, -kTop));
      gains_[kMaxDetail - detail] = int16_t(-gains_[kMaxDetail + detail]);
    }
    small_in_bytes_ = gains_[kMaxDetail] == 0;
    for (int detail = 0; detail < kSmallDetails; ++detail) {
      const int gain = gains_[kMaxDetail + detail];
      small_in_bytes_ = small_in_bytes_ && gain >= 0 && gain <= UINT8_MAX;
      small_gains_[detail] = uint8_t(gain);
    }
  }

  // Turns details in quarter levels, within +-kMaxDetail, into gains in levels, within +-kTop.
  void LookUp(int16_t* values, int count) const {
    int done = 0;
    if (small_in_bytes_) {
      const Words words;
      for (; done + 16 <= count; done += 16) {
        auto first = simd::hn::LoadU(words, values + done);
        auto second = simd::hn::LoadU(words, values + done + 8);
        LookUp(first, second);
        simd::hn::StoreU(first, words, values + done);
        simd::hn::StoreU(second, words, values + done + 8);
      }
    }
    LookUpPlainly(values + done, count - done);
  }

  // Whether LookUp reads the gains of small details from bytes, which it does where the table is 0
  // at 0 and those gains fit bytes: for any amount that the engine passes.
  bool ReadsSmallDetailsInBytes() const { return small_in_bytes_; }

  // One entry at a time, which any table allows.
  void LookUpPlainly(int16_t* values, int count) const {
    const int16_t* const gain_of = gains_ + kMaxDetail;
#pragma GCC unroll 8
    for (int i = 0; i < count; ++i) {
      values[i] = gain_of[values[i]];
      asm("");  // keeps the loop scalar: with no gather instruction, vectors only slow it down
    }
  }

  // Vectors of the details of sixteen samples, and of their gains.
  using Words = simd::hn::FixedTag<int16_t, 8>;
  using WordVector = simd::hn::Vec<Words>;

  // Most details of a picture are small, and the gains of the smallest fit two vectors of bytes,
  // which a shuffle reads as a table. Where the two vectors of details hold only such, their gains
  // come from those two at once; elsewhere from the whole table. Only where
  // ReadsSmallDetailsInBytes.
  void LookUp(WordVector& first, WordVector& second) const {
    namespace hn = simd::hn;
    const hn::FixedTag<uint8_t, 16> bytes;
    const hn::Half<decltype(bytes)> half_bytes;
    const Words words;
    // Saturated, so that a size beyond a byte stays large.
    const auto sizes = hn::Combine(bytes, hn::DemoteTo(half_bytes, hn::Abs(second)),
                                   hn::DemoteTo(half_bytes, hn::Abs(first)));
    const auto large_bits = hn::Set(bytes, uint8_t(~(kSmallDetails - 1)));
    if (!hn::AllTrue(bytes, hn::Eq(hn::And(sizes, large_bits), hn::Zero(bytes)))) {
      alignas(16) int16_t values[16];
      hn::Store(first, words, values);
      hn::Store(second, words, values + 8);
      LookUpPlainly(values, 16);
      first = hn::Load(words, values);
      second = hn::Load(words, values + 8);
      return;
    }
    // A shuffle gives 0 for an index with its top bit set: each table answers for its half of the
    // sizes only.
    const auto table_bytes = hn::Set(bytes, uint8_t(kTableBytes));
    const auto in_upper = hn::VecFromMask(bytes, hn::TestBit(sizes, table_bytes));
    const auto gains =
        hn::Or(hn::TableLookupBytesOr0(hn::Load(bytes, small_gains_), hn::Or(sizes, in_upper)),
               hn::TableLookupBytesOr0(hn::Load(bytes, small_gains_ + kTableBytes),
                                       hn::Sub(sizes, table_bytes)));
    const auto signed_gain = [](WordVector detail, WordVector gain) {
      const auto negative = hn::ShiftRight<15>(detail);  // all ones where the detail is below 0
      return hn::Sub(hn::Xor(gain, negative), negative);
    };
    first = signed_gain(first, hn::PromoteTo(words, hn::LowerHalf(half_bytes, gains)));
    second = signed_gain(second, hn::PromoteTo(words, hn::UpperHalf(half_bytes, gains)));
  }

 private:
  // The sizes of detail whose gains the vectors read from two shuffle tables.
  static constexpr int kTableBytes = 16;
  static constexpr int kSmallDetails = 2 * kTableBytes;

  int16_t gains_[2 * kMaxDetail + 1];
  bool small_in_bytes_;
  alignas(16) uint8_t small_gains_[kSmallDetails];  // where small_in_bytes_, those gains
};

}  // namespace vxcam::superphoto
