/*
 * Holds the colour balance of a single pixel and the variant of ToneRows that uses one curve
 * throughout. FbToneRows folds curve and weight into a byte table, and the template looks pixels
 * up in it and calls ColorBalance::Apply where a chroma sample is set. Divisions by luma go
 * through a table of reciprocals.
 */
#include "engines/beauty/image/tone_rows.h"

#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {
namespace {

// Caps a product at 255 * 65536 before the shift, which fits an int.
constexpr int kLargestFactorQ10 = 64 * kOneQ10;

// With 26 bits, n * entry[d] >> 26 is exactly n / d for every n below 2^18. ARMv7 cannot divide.
constexpr int kReciprocalBits = 26;
constexpr auto kReciprocals = [] {
  std::array<uint32_t, 256> table = {};
  for (int d = 1; d < 256; ++d) table[d] = DivideRoundingUp(1 << kReciprocalBits, d);
  return table;
}();

// The quotient times 1024, rounded down; 100 over 200 gives 512. It is exact, since 1024 * 255 is
// still below 2^18. The product needs 64 bits, and a denominator of 0 gives 0.
int RatioQ10(uint8_t numerator, uint8_t denominator) {
  return int((uint64_t{kReciprocals[denominator]} * numerator) >> (kReciprocalBits - 10));
}

}  // namespace

Ycc ColorBalance::Apply(Rgb toned) const {
  const int sum = toned.r + toned.g + toned.b;
  const auto balance = [&](int level, const int32_t* factors) {
    const int product = RoundShift(level * std::clamp(factors[sum], 0, kLargestFactorQ10), 10);
    return level + ((weight_q8 * (product - level)) >> 8);
  };
  const Rgb balanced = {balance(toned.r, factors_q10[0]), balance(toned.g, factors_q10[1]),
                        balance(toned.b, factors_q10[2])};
  const uint8_t balanced_luma = LumaOf(balanced);
  // Without this, the gain would be 0 and wipe out whatever colour is left.
  if (balanced_luma == 0) return ToYcc(balanced);
  const int gain_q10 = RatioQ10(LumaOf(toned), balanced_luma);
  return ToYcc({RoundShift(gain_q10 * balanced.r, 10), RoundShift(gain_q10 * balanced.g, 10),
                RoundShift(gain_q10 * balanced.b, 10)});
}

FbStatus FbToneRows(const FbImage& image, int first_row, int end_row,
                    std::span<const int32_t, 256> curve_q8, uint8_t weight_q8,
                    const ColorBalance& balance) {
  // The shift by 4 turns a weight out of 256 into one out of 4096, so 255 becomes 4080 and stops
  // just short of the curve.
  const ByteTable table = MakeTable([&](int level) {
    return MixLevel(level, ClampToByte(curve_q8[level] >> 8), weight_q8 << 4);
  });
  const auto curve = [&](int, Rgb c) { return Rgb{table[c.r], table[c.g], table[c.b]}; };
  return ToneRows(image, first_row, end_row, balance, [&](int) { return curve; });
}

}  // namespace vxcam::beauty
