// Turns weighted sums into output samples.
#pragma once

#include "engines/common/simd.h"
#include "engines/superphoto/merge/cells.h"
#include "engines/superphoto/sampling/row_stepper.h"

namespace vxcam::superphoto::inline merge {

// With a table the mean is scaled to the frame count first, and never rounded.
enum class Quotient {
  kExact,              // sum / total, truncated
  kReciprocal,         // sum * (1 / total) in single precision, truncated
  kReciprocalRounded,  // the same with 0.5 added
};

constexpr float RoundingOf(Quotient quotient) {
  return quotient == Quotient::kReciprocalRounded ? 0.5f : 0;
}

// Most strips have totals that differ from the start, which a block at a time finds soon.
template <typename Sum>
bool AllEqual(const Sum* values, int count) {
  constexpr int kBlock = 64;
  Sum differences = 0;
  int begin = 0;
  for (; begin + kBlock <= count; begin += kBlock) {
    for (int i = 0; i < kBlock; ++i) differences |= values[begin + i] ^ values[0];
    if (differences != 0) return false;
  }
  for (int i = begin; i < count; ++i) differences |= values[i] ^ values[0];
  return differences == 0;
}

// int(sum * scale + half) from `begin` on, for means of 16-bit sums: in range, so the plain
// conversion is exact.
inline void ScaleRowPlainly(const uint16_t* __restrict sums, float scale, float half, int begin,
                            int count, uint8_t* __restrict means) {
  for (int i = begin; i < count; ++i) means[i] = uint8_t(int(scale * float(sums[i]) + half));
}

// The same in vectors, for the builds whose compiler leaves the plain loop scalar. NEON flushes
// numbers too small to be normal, and the scale of a mean and its products with sums are all
// normal, so the bytes stay those of the plain loop.
inline void ScaleRow(const uint16_t* __restrict sums, float scale, float half, int count,
                     uint8_t* __restrict means) {
  namespace hn = simd::hn;
  const simd::Full<uint8_t> bytes;
  const simd::Full<uint16_t> words;
  const simd::Full<int32_t> whole;
  const simd::Full<float> real;
  const hn::Half<decltype(bytes)> half_bytes;
  const hn::Half<decltype(words)> half_words;
  const simd::Rebind<int16_t, decltype(words)> signed_words;  // what a demotion to bytes takes
  const auto scale_lanes = hn::Set(real, scale), half_lanes = hn::Set(real, half);
  const auto means_of_quarter = [&](auto quarter_sums) {
    const auto sum = hn::ConvertTo(real, hn::PromoteTo(whole, quarter_sums));
    return hn::DemoteTo(half_words,
                        hn::ConvertTo(whole, hn::Add(hn::Mul(scale_lanes, sum), half_lanes)));
  };
  const auto means_of_half = [&](const uint16_t* half_sums) {
    const auto sum = hn::LoadU(words, half_sums);
    const auto upper = means_of_quarter(hn::UpperHalf(half_words, sum));
    const auto lower = means_of_quarter(hn::LowerHalf(half_words, sum));
    return hn::DemoteTo(half_bytes, hn::BitCast(signed_words, hn::Combine(words, upper, lower)));
  };
  const int lanes = int(hn::Lanes(bytes));
  const auto store_vector = [&](int i) {
    const auto lower = means_of_half(sums + i);
    const auto upper = means_of_half(sums + i + lanes / 2);
    hn::StoreU(hn::Combine(bytes, upper, lower), bytes, means + i);
  };
  if (count < lanes) return ScaleRowPlainly(sums, scale, half, 0, count, means);
  for (int i = 0; i + lanes <= count; i += lanes) store_vector(i);
  // The tail as one more vector that ends with the row: what it writes again, it writes alike.
  if (count % lanes != 0) store_vector(count - lanes);
}

// Away from ghosts a whole strip has one total, which spares a division for each pixel. The exact
// quotient then needs no floating point either, and so runs in vectors on the device too. With
// r = ceil(2^24 / total), sum * r / 2^24 exceeds sum / total by sum * (r * total - 2^24) /
// (total * 2^24). While the sum is below 2^16 and the total at most 256 that excess is below
// 1 / total, too little to reach the next integer, and sum * r stays below 2^32.
inline constexpr int kLargestCommonTotal = 256;
inline void DivideRowBy(Quotient quotient, const uint16_t* __restrict sums, uint32_t total,
                        int count, uint8_t* __restrict means) {
  if (quotient == Quotient::kExact) {
    const uint32_t reciprocal = ((1 << 24) + total - 1) / total;
    for (int i = 0; i < count; ++i) means[i] = uint8_t(sums[i] * reciprocal >> 24);
    return;
  }
  const float scale = 1 / float(total), half = RoundingOf(quotient);
  if constexpr (simd::kFloatLoopsStayScalar) return ScaleRow(sums, scale, half, count, means);
  ScaleRowPlainly(sums, scale, half, 0, count, means);
}

// factor * sum / total truncated from `begin` on, a total of 0 taken as 1. The float quotient
// of integers below 2^24 never rounds across an integer, so it is the integer quotient, and a
// mean is in range.
template <typename Sample>
void DivideExactlyPlainly(int factor, const uint16_t* __restrict sums,
                          const uint16_t* __restrict totals, int begin, int count,
                          Sample* __restrict means) {
  for (int i = begin; i < count; ++i) {
    means[i] =
        Sample(int(float(factor) * float(sums[i]) / float(std::max<uint16_t>(totals[i], 1))));
  }
}

// The same in vectors, for factors below 256. NEON has no divide, so the quotient starts from an
// estimate of the reciprocal, is corrected once by the estimate of what remains, and then by whole
// totals until the remainder lies in 0 ... total - 1. All but the estimates is integer arithmetic,
// so the result is the integer quotient on every machine, however the estimates round.
template <typename Sample>
void DivideExactly(int factor, const uint16_t* __restrict sums, const uint16_t* __restrict totals,
                   int count, Sample* __restrict means) {
  namespace hn = simd::hn;
  const simd::Full<int32_t> whole;
  const simd::Rebind<float, decltype(whole)> real;
  const simd::Rebind<uint16_t, decltype(whole)> words;
  const auto one = hn::Set(whole, 1), factor_lanes = hn::Set(whole, factor);
  const auto two = hn::Set(real, 2.f);
  const int lanes = int(hn::Lanes(whole));
  const auto store_vector = [&](int i) {
    const auto dividend = hn::Mul(hn::PromoteTo(whole, hn::LoadU(words, sums + i)), factor_lanes);
    const auto divisor = hn::Max(hn::PromoteTo(whole, hn::LoadU(words, totals + i)), one);
    const auto real_divisor = hn::ConvertTo(real, divisor);
    auto reciprocal = hn::ApproximateReciprocal(real_divisor);
    for (int step = 0; step < 2; ++step) {  // Newton's: to about 2^-22 from NEON's 2^-8
      reciprocal = hn::Mul(reciprocal, hn::Sub(two, hn::Mul(real_divisor, reciprocal)));
    }
    const auto estimate = [&](auto value) {
      return hn::ConvertTo(whole, hn::Mul(hn::ConvertTo(real, value), reciprocal));
    };
    auto quotient = estimate(dividend);
    quotient = hn::Add(quotient, estimate(hn::Sub(dividend, hn::Mul(quotient, divisor))));
    auto rest = hn::Sub(dividend, hn::Mul(quotient, divisor));
    for (int fix = 0; fix < 2; ++fix) {  // within two totals of the remainder
      const auto below = hn::Lt(rest, hn::Zero(whole));
      quotient = hn::IfThenElse(below, hn::Sub(quotient, one), quotient);
      rest = hn::IfThenElse(below, hn::Add(rest, divisor), rest);
    }
    for (int fix = 0; fix < 2; ++fix) {
      const auto within = hn::Lt(rest, divisor);
      quotient = hn::IfThenElse(within, quotient, hn::Add(quotient, one));
      rest = hn::IfThenElse(within, rest, hn::Sub(rest, divisor));
    }
    if constexpr (sizeof(Sample) == 1) {
      const simd::Rebind<uint8_t, decltype(whole)> bytes;
      hn::StoreU(hn::DemoteTo(bytes, quotient), bytes, means + i);
    } else {
      hn::StoreU(quotient, whole, means + i);
    }
  };
  if (count < lanes) return DivideExactlyPlainly(factor, sums, totals, 0, count, means);
  for (int i = 0; i + lanes <= count; i += lanes) store_vector(i);
  if (count % lanes != 0) store_vector(count - lanes);  // one more vector that ends with the row
}

// A total of 0 comes with a sum of 0, and gives 0.
template <typename Sample, typename Sum>
void DivideRow(Quotient quotient, int factor, const Sum* __restrict sums,
               const Sum* __restrict totals, int count, Sample* __restrict means) {
  if constexpr (simd::kFloatLoopsStayScalar && std::is_same_v<Sum, uint16_t> &&
                sizeof(Sample) != 2) {
    if (quotient == Quotient::kExact) return DivideExactly(factor, sums, totals, count, means);
  }
  if (quotient == Quotient::kExact) {
    // Wide enough for the integer quotient, and unlike that it runs in vectors on x86-64. A mean
    // is in range, so the plain conversion is exact.
    using Real = std::conditional_t<sizeof(Sum) <= 2, float, double>;
    for (int i = 0; i < count; ++i)
      means[i] = Sample(int(Real(factor) * Real(sums[i]) / Real(std::max<Sum>(totals[i], 1))));
    return;
  }
  const float half = RoundingOf(quotient);
  for (int i = 0; i < count; ++i) {  // means again, in range
    const float scale = float(factor) / float(std::max<Sum>(totals[i], 1));
    means[i] = Sample(int(scale * float(sums[i]) + half));
  }
}

template <typename Sample, typename Sum>
void StoreMeans(const WarpMergeJobOf<Sample>& job, Quotient quotient, const Sum* sums,
                const Sum* totals, int count, Sample* output) {
  if constexpr (std::is_same_v<Sample, uint8_t> && std::is_same_v<Sum, uint16_t>) {
    if (job.table.empty() && count > 0 && totals[0] <= kLargestCommonTotal &&
        AllEqual(totals, count))
      return DivideRowBy(quotient, sums, std::max<Sum>(totals[0], 1), count, output);
  }
  if (job.table.empty()) return DivideRow(quotient, 1, sums, totals, count, output);
  if (quotient == Quotient::kReciprocalRounded) quotient = Quotient::kReciprocal;
  int indices[kStripWidth];
  DivideRow(quotient, job.frame_count(), sums, totals, count, indices);
  const uint8_t* table = job.table.data();
  for (int i = 0; i < count; ++i) output[i] = table[indices[i]];
}

}  // namespace vxcam::superphoto::inline merge
