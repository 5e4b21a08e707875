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

template <typename Sum>
bool AllEqual(const Sum* values, int count) {
  Sum differences = 0;
  for (int i = 0; i < count; ++i) differences |= values[i] ^ values[0];
  return differences == 0;
}

// int(sum * scale + half) from `begin` on, for means of 16-bit sums: in range, so the plain
// conversion is exact.
inline void ScaleRowPlainly(const uint16_t* __restrict sums, float scale, float half, int begin,
                            int count, uint8_t* __restrict means) {
  for (int i = begin; i < count; ++i) means[i] = uint8_t(int(scale * float(sums[i]) + half));
}

// The same in vectors, which the compiler leaves to the plain loop on ARMv7: NEON flushes numbers
// too small to be normal, and the scale of a mean and its products with sums are all normal, so
// the bytes stay those of the plain loop.
inline void ScaleRow(const uint16_t* __restrict sums, float scale, float half, int count,
                     uint8_t* __restrict means) {
  namespace hn = simd::hn;
  const simd::Full<float> real;
  const simd::Rebind<int32_t, decltype(real)> whole;
  const simd::Rebind<uint16_t, decltype(real)> sum_lanes;
  const simd::Rebind<uint8_t, decltype(real)> mean_lanes;
  const auto scale_lanes = hn::Set(real, scale), half_lanes = hn::Set(real, half);
  const int lanes = int(hn::Lanes(real));
  const int vectors_end = simd::WholeVectors(count, lanes);
  for (int i = 0; i < vectors_end; i += lanes) {
    const auto sum = hn::ConvertTo(real, hn::PromoteTo(whole, hn::LoadU(sum_lanes, sums + i)));
    const auto mean = hn::ConvertTo(whole, hn::Add(hn::Mul(scale_lanes, sum), half_lanes));
    hn::StoreU(hn::DemoteTo(mean_lanes, mean), mean_lanes, means + i);
  }
  ScaleRowPlainly(sums, scale, half, vectors_end, count, means);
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
  ScaleRow(sums, 1 / float(total), RoundingOf(quotient), count, means);
}

// A total of 0 comes with a sum of 0, and gives 0.
template <typename Sample, typename Sum>
void DivideRow(Quotient quotient, int factor, const Sum* __restrict sums,
               const Sum* __restrict totals, int count, Sample* __restrict means) {
  if (quotient == Quotient::kExact) {
    // Wide enough for the integer quotient, and unlike that it runs in vectors. A mean is in
    // range, so the plain conversion is exact.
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
