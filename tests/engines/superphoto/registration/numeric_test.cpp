// Ranks, sorts, linear algebra and the small exported operations.
#include <numeric>

#include "engines/superphoto/registration/linear_algebra.h"
#include "engines/superphoto/registration/points.h"
#include "engines/superphoto/registration/rank.h"
#include "engines/superphoto/registration/sort.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_numeric.h"

namespace vxcam::superphoto {
namespace {

using Floats = std::vector<float>;
using Ints = std::vector<int32_t>;

// Pins down the numeric helpers beneath the motion estimators with small cases that can be worked
// by hand: ranks, descending sorts, linear solving, segment crossing and the exported array
// operations. Where a rank falls between two values the answer is their mean, so the upper
// quartile of 1, 2, 3, 4 and 100 is 52. The integer median drops the fraction towards zero,
// turning -1.5 into -1. Several cases fix tie-breaking and behaviour on failure, on which callers
// may depend.
TEST(Rank, WorkedValues) {
  const struct {
    float (*select)(std::span<const float>);
    Floats values;
    float expected;
  } cases[] = {
      {vdMedianFloat, {3, 1, 2}, 2},
      {vdMedianFloat, {4, 3, 2, 1}, 2.5},
      {vdMedianFloat, {1, 1, 1, 2}, 1},
      {vdMedianFloat, {}, 0},
      {vdMedianFloat, {2e8, 3e8}, 0},
      {vdUpperQuartileFloat, {1, 2, 3, 4}, 3.5},
      {vdUpperQuartileFloat, {1, 2, 3, 4, 100}, 52},
      {vdUpperQuartileFloat, {2e8}, 2e8},
      {vdLowerOctileFloat, {8, 7, 6, 5, 4, 3, 2, 1}, 1.5},
      {vdUpperOctileFloat, {8, 7, 6, 5, 4, 3, 2, 1}, 7.5},
      {vdLowerOctileFloat, {2, 1, 3}, 1},  // ranks beyond the outermost value
      {vdUpperOctileFloat, {2, 1}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.select(c.values), c.expected) << &c - cases;
  EXPECT_EQ(vdMedianInt(Ints{-1, -2}), -1);
  EXPECT_EQ(vdMedianDouble(std::vector{0.25, 0.5}), 0.375);
}

TEST(Sort, OrdersKeysWithTheirCompanions) {
  test::Random random(1);
  for (const int size : {0, 1, 2, 9, 200}) {
    Ints keys(size), places(size);
    // With 41 possible keys, the run of 200 is bound to contain ties.
    for (int32_t& key : keys) key = random.Between(-20, 20);
    std::iota(places.begin(), places.end(), 0);
    Ints expected = keys;
    std::ranges::sort(expected, std::greater());

    Ints plain = keys;
    vdSortDescendingInt(plain);
    EXPECT_EQ(plain, expected);
    // The last count exceeds the size and must act as a full sort.
    for (const int leading : {1, size / 2, size + 1}) {
      Ints sorted = keys, from = places;
      vdPartialSortDescendingInt(sorted, from, leading);
      for (int i = 0; i < std::min(leading, size); ++i) EXPECT_EQ(sorted[i], expected[i]);
      // Ties may land in any order, so companions are checked through the keys they point to. This
      // holds for the unsorted tail too.
      for (int i = 0; i < size; ++i) EXPECT_EQ(sorted[i], keys[from[i]]);
    }
  }
}

TEST(Sort, LeavesTiesInItsOwnOrder) {
  Floats keys{5, 5, 5, 5, 5};
  Ints from{0, 1, 2, 3, 4};
  vdSortDescendingWithIndex(keys, from);
  // The sort is not stable, yet its order for equal keys is fixed; replacing the algorithm would
  // change which of several equal entries comes first.
  EXPECT_EQ(from, (Ints{3, 4, 2, 0, 1}));
}

TEST(LinearAlgebra, SingularityDependsOnThePrecision) {
  VDMatrix<3, 3, float> single;
  VDMatrix<3, 3, double> precise;
  // The determinant is 0.005: too small for the float version, which resets its output, but enough
  // for the double version, whose first entry becomes 1 / 0.005 = 200.
  EXPECT_FALSE(vdInvert3x3<float>({0.005f, 0, 0, 0, 1, 0, 0, 0, 1}, single));
  EXPECT_EQ(single, Transform{});
  EXPECT_TRUE(vdInvert3x3<double>({0.005, 0, 0, 0, 1, 0, 0, 0, 1}, precise));
  EXPECT_NEAR(precise[0], 200, 1e-4);
}

TEST(LinearAlgebra, SolvesWithPivoting) {
  // The zero in the top left corner forces a row swap. `b` holds two right-hand sides side by side
  // and is overwritten with their solutions, (1, 2, 3) and (0, 1, 0).
  double a[] = {0, 2, 1, 4, 1, 0, 1, 1, 3}, b[] = {7, 2, 6, 1, 12, 1};
  // The result is -1 after the single swap needed here, and 0 for a singular matrix.
  EXPECT_EQ(vdSolveLinearSystem({a, 3, 3}, {b, 2, 3}), -1);
  const double solution[] = {1, 0, 2, 1, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], solution[i], 1e-12);
  double singular[] = {1, 2, 2, 4};
  EXPECT_EQ(vdSolveLinearSystem({singular, 2, 2}, {}), 0);
}

TEST(Segments, CrossMissOrShareALine) {
  EXPECT_EQ(vdSegmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}), Crossing::kCross);
  // Segments on one line count as collinear even when a gap separates them.
  EXPECT_EQ(vdSegmentsIntersect({0, 0}, {1, 0}, {2, 0}, {3, 0}), Crossing::kCollinear);
  EXPECT_EQ(vdSegmentsIntersect({0, 0}, {1, 0}, {2, -1}, {2, 1}), Crossing::kApart);
}

TEST(ArrayExports, MergePrefersTheSecondRun) {
  const Ints keys{9, 5, 3, 5, 4}, tags{0, 1, 2, 3, 4};
  Ints out(5), out_tags(5), plain(5);
  // Merges 5, 3 at indices 1 and 2 with 5, 4 at 3 and 4; the last index is inclusive. Index 0 is
  // outside the range and stays 0. Of the two fives, tag 3 from the second run comes first.
  vdMergeDescendingIntWithIndex(keys.data(), out.data(), tags.data(), out_tags.data(), 1, 3, 4);
  vdMergeDescendingInt(keys.data(), plain.data(), 1, 3, 4);
  EXPECT_EQ(out, (Ints{0, 5, 5, 4, 3}));
  EXPECT_EQ(out_tags, (Ints{0, 3, 1, 4, 2}));
  EXPECT_EQ(plain, out);
}

TEST(ArrayExports, FilterTwiceMirrorsTheEnds) {
  Ints signal{1, 0, 0, 10, 0};
  const Ints kernel{1, 2};
  // Two passes weigh the previous, current and next samples by 1, 4 and 4. Mirroring repeats the
  // end sample, so the first result is 1 + 4 * 1 + 4 * 0 = 5.
  EXPECT_EQ(vdFilterTwiceInt(signal.data(), 5, kernel.data(), 2), 0);
  EXPECT_EQ(signal, (Ints{5, 1, 40, 40, 10}));

  float lone = 2;
  const Floats longer{1, 1, 1, 1};
  // The kernel is longer than the signal, so the mirrored samples are all 2, and two passes
  // multiply by 4 each: 32.
  EXPECT_EQ(vdFilterTwiceFloat(&lone, 1, longer.data(), 4), 0);
  EXPECT_EQ(lone, 32);
  const test::ScopedFault fault(test::Fault::kAllocation, 0);
  // A failed allocation returns 1 and must leave the signal untouched.
  EXPECT_EQ(vdFilterTwiceFloat(&lone, 1, longer.data(), 4), 1);
  EXPECT_EQ(lone, 32);
}

TEST(ArrayExports, MeanAndMaximum) {
  uint8_t pixels[] = {10, 20, 30, 40}, hidden[] = {0, 1, 1, 0};
  const _VDGrayImage image{2, 2, pixels}, mask{2, 2, hidden};
  const int32_t beyond[] = {-5, -5, 9, 9}, top_row[] = {0, 0, 2, 1};
  // The rectangle is clipped to the image, and its right and bottom ends are exclusive. Nonzero
  // mask pixels are left out; if none remain, the mean is 0.
  EXPECT_EQ(vdMaskedRectMean(&image, nullptr, beyond), 25);
  EXPECT_EQ(vdMaskedRectMean(&image, &mask, top_row), 10);
  EXPECT_EQ(vdMaskedRectMean(&image, &image, beyond), 0);
  EXPECT_EQ(vdArgMaxInt(Ints{4, 9, 9}.data(), 3), 1);
  EXPECT_EQ(vdIdentity(7), 7u);
}

}  // namespace
}  // namespace vxcam::superphoto
