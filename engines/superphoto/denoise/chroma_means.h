// The chroma denoiser's means, sum / total to nearest, as single precision gives them.
#pragma once

#include <cstdint>

#include "engines/common/simd.h"

namespace vxcam::superphoto {

// The means of U and V, which share their totals.
struct ChromaSums {
  const int32_t* u;
  const int32_t* v;
  const int32_t* totals;
};

// For sums of 0 ... 255 * total and totals of 1 ... 2^21, from `begin` on. A mean is in range, so
// the plain conversion is exact.
inline void ChromaMeansPlainly(ChromaSums sums, int begin, int count, uint8_t* __restrict u,
                               uint8_t* __restrict v) {
  for (int i = begin; i < count; ++i) {
    u[i] = uint8_t(int(float(sums.u[i]) / float(sums.totals[i]) + 0.5f));
    v[i] = uint8_t(int(float(sums.v[i]) / float(sums.totals[i]) + 0.5f));
  }
}

// The same bytes in integer vectors, for NEON, which has no divide. With A the sum as a float and
// B the total, the float steps give floor(A / B) = k, plus one where the rounded quotient reaches
// h = k + 1/2: adding the half to anything below h stays below k + 1. The quotient rounds to h or
// above from half the gap to the float below h, 2^(e - 24) for h in [2^e, 2^(e + 1)), a tie going
// to h, whose last bit is 0. With the remainder R = A - k B that is (B - 2 R) * 2^(23 - e) <= B,
// and 23 - e = 24 - floor(log2(2 k + 1)). For h = 1/2 the gap is half as wide, but for totals
// below 2^21 a shift of 24 leaves nothing of B either way. The quotient's float estimate, from the
// total's reciprocal, is within one of k, and the remainder makes it exact.
inline void ChromaMeans(ChromaSums sums, int count, uint8_t* __restrict u, uint8_t* __restrict v) {
  namespace hn = simd::hn;
  const simd::Full<int32_t> whole;
  const simd::Rebind<uint32_t, decltype(whole)> natural;
  const simd::Rebind<float, decltype(whole)> real;
  const simd::Rebind<uint8_t, decltype(whole)> bytes;
  const auto one = hn::Set(whole, 1), zero = hn::Zero(whole);
  const int lanes = int(hn::Lanes(whole));
  const int vectors = simd::WholeVectors(count, lanes);
  for (int i = 0; i < vectors; i += lanes) {
    const auto total = hn::LoadU(whole, sums.totals + i);
    const auto reciprocal = hn::Div(hn::Set(real, 1.0f), hn::ConvertTo(real, total));
    const auto mean = [&](const int32_t* of) {
      const auto real_sum = hn::ConvertTo(real, hn::LoadU(whole, of + i));
      const auto sum = hn::ConvertTo(whole, real_sum);  // a whole number, as the float loop sees it
      auto quotient = hn::ConvertTo(whole, hn::Mul(real_sum, reciprocal));
      auto rest = hn::Sub(sum, hn::Mul(quotient, total));
      const auto under = hn::Lt(rest, zero);
      quotient = hn::IfThenElse(under, hn::Sub(quotient, one), quotient);
      rest = hn::IfThenElse(under, hn::Add(rest, total), rest);
      const auto over = hn::Not(hn::Lt(rest, total));
      quotient = hn::IfThenElse(over, hn::Add(quotient, one), quotient);
      rest = hn::IfThenElse(over, hn::Sub(rest, total), rest);

      // From the exponent of 2 k + 1 as a float, 127 + floor(log2(2 k + 1)).
      const auto odd = hn::ConvertTo(real, hn::Add(hn::Add(quotient, quotient), one));
      const auto shift =
          hn::Sub(hn::Set(whole, 127 + 24), hn::ShiftRight<23>(hn::BitCast(whole, odd)));
      const auto reach =
          hn::BitCast(whole, hn::BitCast(natural, total) >> hn::BitCast(natural, shift));
      const auto short_of_half = hn::Sub(total, hn::Add(rest, rest));
      const auto rounds_up = hn::Not(hn::Lt(reach, short_of_half));
      return hn::DemoteTo(bytes, hn::IfThenElse(rounds_up, hn::Add(quotient, one), quotient));
    };
    hn::StoreU(mean(sums.u), bytes, u + i);
    hn::StoreU(mean(sums.v), bytes, v + i);
  }
  ChromaMeansPlainly(sums, vectors, count, u, v);
}

}  // namespace vxcam::superphoto
