// A running sum looks serial, but is not: its terms can be had without the chain of additions,
// with the same bits.
//
// The floats between two powers of two, 2^e <= |v| < 2^(e+1), are evenly spaced, one unit
// u = 2^(e-23) apart, and their bit patterns are consecutive integers. Each of them is a multiple
// of u, so v + s lies as far from the multiples of u as s does, whatever v is: adding the same
// step s rounds alike every time, and moves the bit pattern by the same integer. While the sums
// stay between the same two powers of two their bit patterns thus form an arithmetic progression,
// a leg, which vector units fill with integer additions and a strip skips with one multiplication.
//
// Two things end a leg. A sum that crosses a power of two meets a spacing twice or half as wide.
// And a tie, a sum exactly halfway between two multiples of u, rounds to the even one: then the
// first addition may round otherwise than the rest, which all land on even multiples and round
// alike. A row is a few legs.
#include "engines/superphoto/sampling/row_stepper.h"

#include <bit>

namespace vxcam::superphoto::inline sampling {
namespace {

constexpr uint32_t kMantissa = (1u << 23) - 1;

struct Leg {
  uint32_t bits;
  uint32_t increment;
  int count;
};

// The next terms, at most `limit`, that form a progression.
Leg TakeLeg(RunningSum& sum, int limit) {
  const RunningSum second = {sum.Next(), sum.step};
  const auto a = std::bit_cast<uint32_t>(sum.value);
  const auto b = std::bit_cast<uint32_t>(second.value);
  const auto c = std::bit_cast<uint32_t>(second.Next());
  Leg leg = {a, b - a, 1};

  // Two additions are compared, for a tie can round the first one otherwise than all later ones;
  // a, b and c sharing sign and exponent keeps the leg between two powers of two.
  if (c - b == b - a && (a ^ c) <= kMantissa) {
    // On the way down the power of two itself is left out: just below it the spacing is finer.
    const uint32_t room = b >= a ? kMantissa - (a & kMantissa) : (a & kMantissa) - 1;
    const uint32_t pace = b >= a ? b - a : a - b;
    leg.count = uint64_t{pace} * (limit - 1) <= room ? limit : int(room / pace) + 1;
  }
  sum.value = std::bit_cast<float>(a + leg.increment * (leg.count - 1));
  sum.value = sum.Next();
  return leg;
}

// One coordinate: `m` is a row of the transform.
RunningSum SumAlong(const float* m, Range columns, int y, int block_width, Stepping stepping,
                    bool shift_first) {
  const auto at = [&](int x) {
    return shift_first ? (m[2] + m[1] * float(y)) + m[0] * float(x)
                       : (m[1] * float(y) + m[0] * float(x)) + m[2];
  };
  const float start = at(columns.first);
  const double distance = at(columns.last) - start;
  const int steps = columns.last - columns.first;
  double step = 0;
  if (steps > 0)
    step = stepping.step == Stepping::kDivision ? distance / steps : distance * (1.0 / steps);
  if (!stepping.wide) step = float(step);
  return {start + stepping.offset, step * block_width};
}

}  // namespace

void RunningSum::Skip(int count) {
  while (count > 0) count -= TakeLeg(*this, count).count;
}

void RunningSum::Fill(float* terms, int count) {
  while (count > 0) {
    const Leg leg = TakeLeg(*this, count);
    uint32_t bits = leg.bits;
#pragma GCC unroll 4
    for (int i = 0; i < leg.count; ++i, bits += leg.increment)
      terms[i] = std::bit_cast<float>(bits);
    terms += leg.count;
    count -= leg.count;
  }
}

Line LineOf(const Transform& transform, Range columns, int y, int block_width, Stepping stepping) {
  const Stepping::Shift shift = stepping.shift;
  return {SumAlong(transform.m, columns, y, block_width, stepping, shift == Stepping::kFirst),
          SumAlong(transform.m + 3, columns, y, block_width, stepping, shift != Stepping::kLast)};
}

void Track::Trace(Line from_row_start, const BlockStrip& strip) {
  count = strip.blocks;
  x_step = float(from_row_start.x.step);
  from_row_start.x.Skip(strip.blocks_before);
  from_row_start.y.Skip(strip.blocks_before);
  from_row_start.x.Fill(x, count);
  from_row_start.y.Fill(y, count);
}

Range Track::Inside(FbRect rect) const {
  const auto inside = [&](int i) {
    return x[i] >= float(rect.x) && x[i] < float(Right(rect)) && y[i] >= float(rect.y) &&
           y[i] < float(Bottom(rect));
  };
  Range run = {0, count - 1};
  while (!run.empty() && !inside(run.first)) ++run.first;
  while (!run.empty() && !inside(run.last)) --run.last;
  return run;
}

}  // namespace vxcam::superphoto::inline sampling
