/*
 * Holds RunningSum to a plain loop that adds a double step to a float and rounds back to float
 * after every addition, so an error in the last bit already fails. One checker serves random,
 * tie-prone and non-finite inputs.
 */
#include "engines/superphoto/sampling/row_stepper.h"

#include <cmath>

#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

void ExpectPlainAdditions(float start, double step, int skipped) {
  constexpr int kCount = 300;
  RunningSum sum = {start, step};
  float terms[kCount];
  sum.Skip(skipped);
  sum.Fill(terms, kCount);

  float expected = start;
  // The reference makes the skipped additions too, and comparison starts at i = 0. Two NaNs count
  // as equal.
  for (int i = -skipped; i < kCount; ++i, expected = float(expected + step)) {
    if (i >= 0 && terms[i] != expected && !(std::isnan(terms[i]) && std::isnan(expected)))
      FAIL() << std::hexfloat << start << " + " << step << " at " << skipped + i;
  }
}

TEST(RunningSum, RoundsAsAdditionsDo) {
  test::Random random(1);
  for (int i = 0; i < 1500; ++i) {
    const auto start = float(std::ldexp(random.Unit() - 0.2, random.Between(-3, 13)));
    const double step = std::ldexp(random.Unit() - 0.5, random.Between(-20, 3));
    ExpectPlainAdditions(start, i % 2 ? step : float(step), random.Between(0, 500));
  }
}

TEST(RunningSum, HandlesTiesAndPowersOfTwo) {
  constexpr float kSpacing = 0x1p-13f;  // between 1024 and 2048
  for (int start = -9; start <= 9; ++start) {
    for (int eighths = -40; eighths <= 40; ++eighths) {
      // Four eighths are half a spacing, a tie. Starts below 1024 have half that spacing, so
      // rounding changes as the sum crosses it.
      ExpectPlainAdditions(1024 + float(start) * kSpacing, eighths * kSpacing / 8, 0);
      ExpectPlainAdditions(-2048 + float(start) * kSpacing, eighths * kSpacing / 8, 2);
    }
  }
  for (const float start : {0.f, -0.f, 3e38f, INFINITY, NAN}) {
    // 3e38 overflows to infinity at the fifth addition of 1e37.
    for (const float step : {0.f, 1e37f, -INFINITY, NAN}) ExpectPlainAdditions(start, step, 1);
  }
}

}  // namespace
}  // namespace vxcam::superphoto
