// The warps of gray images.
#include <cmath>

#include "engines/superphoto/warp/affine_warp.h"
#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_warp.h"

namespace vxcam::test {
namespace {

using superphoto::Transform;
using Wide = TestPlaneOf<int32_t>;

constexpr Transform kIdentity = Transform::Identity();
// The matrix is row by row, so the translation sits at m[2] and m[5].
constexpr Transform Shift(float x, float y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

// to_source takes an output pixel to the place it is sampled from, and to_destination is its
// inverse. The affine warps take both and do not derive one from the other, so a test that passes
// a pair must keep the two consistent.
struct Motion {
  Transform to_source, to_destination;
};

Motion Turn(float angle, float scale, float x, float y) {
  const float c = std::cos(angle), s = std::sin(angle);
  // to_source scales and turns, then shifts. The inverse shifts back first, then applies the
  // transposed rotation divided by scale; the products c * c + s * s = 1 cancel the rest.
  return {Shift(x, y) * Transform{c * scale, -s * scale, 0, s * scale, c * scale, 0, 0, 0, 1},
          Transform{c / scale, s / scale, 0, -s / scale, c / scale, 0, 0, 0, 1} * Shift(-x, -y)};
}

// value(source sample) on all but the last row and column.
template <typename T, typename Value>
TestPlaneOf<T> Covered(const TestPlane& source, T rest, Value value) {
  // Bilinear sampling at x also reads x + 1, so under the identity the last row and column have no
  // full neighbourhood. They keep rest, which is what the plane held before or what the warp
  // clears to.
  return TestPlaneOf<T>::Generate(source.width(), source.height(), [&](int x, int y) {
    return x < source.width() - 1 && y < source.height() - 1 ? T(value(source.At(x, y))) : rest;
  });
}

TEST(AffineWarp, IdentityCopiesAllButTheLastRowAndColumn) {
  const TestPlane source = RandomPlane(37, 9, 1);
  // The fill values 7 and 1 reveal which pixels a warp left alone.
  TestPlane bilinear(37, 9, 7), whole = bilinear, nearest = bilinear, mask(37, 9, 1);
  const float* m = kIdentity.m;
  EXPECT_EQ(vdWarpAffineGray(Record(source), Record(bilinear), Record(mask), m, m, nullptr), 0);
  EXPECT_EQ(vdWarpAffineGrayWhole(Record(source), Record(whole), m, m), 0);
  EXPECT_EQ(vdWarpAffineGrayNearestClipped(Record(source), Record(nearest), m, m, nullptr), 0);
  for (const TestPlane& out : {bilinear, whole, nearest}) {
    EXPECT_EQ(out, Covered<uint8_t>(source, 7, std::identity()));
  }
  // The mask is cleared to 0 where a pixel was written and keeps its 1 elsewhere.
  EXPECT_EQ(mask, Covered<uint8_t>(source, 1, [](int) { return 0; }));
}

TEST(AffineWarp, SamplesExactlyThePixelsWhoseSourceIsInside) {
  constexpr int kWidth = 90, kHeight = 60;
  const TestPlane source = RandomPlane(kWidth, kHeight, 2);
  // The turns by 1e-4 move an edge by less than 0.01 across the frame, so the boundary runs almost
  // along a row or column. The other motions also cut corners off.
  for (const Motion& motion :
       {Turn(0, 1, 0.5f, 0), Turn(1e-4f, 1, -2.25f, 0), Turn(-1e-4f, 1, 3, 1),
        Turn(0.3f, 0.8f, 9, -7), Turn(-0.6f, 1.3f, -5, 30)}) {
    const Transform& m = motion.to_source;
    TestPlane out(kWidth, kHeight), mask(kWidth, kHeight, 1), plain = out;
    ASSERT_EQ(superphoto::vdWarpAffineGray(source, out, mask, m, motion.to_destination, nullptr),
              0);
    // The perspective warp computes the same picture by another route and serves as the reference.
    vdWarpPerspectiveGray(Record(source), Record(plain), m.m);
    TestPlane unblocked(kWidth, kHeight);
    vdWarpAffineGrayWhole(Record(source), Record(unblocked), m.m, motion.to_destination.m);

    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float sx = m[0] * x + m[1] * y + m[2], sy = m[3] * x + m[4] * y + m[5];
        // The depth is the distance to the nearest border of the source, negative outside. For the
        // shift by 0.5, column 88 samples 88.5 and lies 0.5 inside, while column 89 samples 89.5
        // and lies 0.5 outside.
        const float depth = std::min({sx, sy, kWidth - 1 - sx, kHeight - 1 - sy});
        // This close to a border, float rounding may put the pixel on either side.
        if (std::abs(depth) < 0.01) continue;
        ASSERT_EQ(mask.At(x, y), depth < 0) << x << "," << y;
        ASSERT_NEAR(out.At(x, y), depth < 0 ? 0 : plain.At(x, y), 1);
        // The two affine forms must agree to the bit, not within 1, but the last row is left out
        // of that comparison.
        ASSERT_TRUE(y == kHeight - 1 || out.At(x, y) == unblocked.At(x, y));
      }
    }
  }
}

TEST(AffineWarp, TruncatesAndKeepsToItsRectangle) {
  const auto source = TestPlane::Generate(40, 6, [](int x, int) { return 10 + x; });
  TestPlane out(40, 6, 7), expected = out;
  // Both corners of a rectangle are included. The first is cut to columns 0 to 20, the second adds
  // column 21, the third has its right before its left, and the fourth lies below the plane; the
  // last two write nothing and still return 0.
  for (const _VDRect rect :
       {_VDRect{-5, 2, 20, 3}, {21, 2, 21, 3}, {30, 0, 29, 5}, {0, 9, 9, 12}}) {
    EXPECT_EQ(superphoto::vdWarpAffineGray(source, out, {}, Shift(0.5f, 0), Shift(-0.5f, 0), &rect),
              0);
  }
  // Halfway between 10 + x and 11 + x lies 10.5 + x, which truncates to the source's own value, so
  // a plain copy is the expectation.
  CopyPlane(source.view().Crop({0, 2, 22, 2}), expected.view().Crop({0, 2, 22, 2}));
  EXPECT_EQ(out, expected);
}

TEST(AffineWarp, RefusesMirrorsQuarterTurnsNaNAndMasksOfAnotherSize) {
  const TestPlane source(20, 20, 50);
  // In most pairs only to_destination is bad, so the refusal cannot rest on to_source alone; the
  // fifth pair turns this around.
  const Motion kRefused[] = {{kIdentity, {-1, 0, 19, 0, 1, 0}}, {kIdentity, {1, 0, 0, 0, -1, 19}},
                             {kIdentity, {0, -1, 19, 1, 0, 0}}, {kIdentity, Shift(NAN, 0)},
                             {Shift(0, NAN), kIdentity},        {kIdentity, Shift(INFINITY, 0)}};
  for (const Motion& motion : kRefused) {
    TestPlane out(20, 20, 7);
    EXPECT_EQ(superphoto::vdWarpAffineGray(source, out, {}, motion.to_source, motion.to_destination,
                                           nullptr),
              -1);
    // A refusal comes before any write: the output still holds its fill.
    EXPECT_EQ(out, TestPlane(20, 20, 7));
  }
  // A mask that is too large is refused like one that is too small, and neither it nor the output
  // is touched.
  for (const auto& [width, height] : {std::pair{19, 20}, {20, 19}, {21, 21}}) {
    TestPlane out(20, 20, 7), mask(width, height, 1);
    EXPECT_EQ(superphoto::vdWarpAffineGray(source, out, mask, kIdentity, kIdentity, nullptr), -1);
    EXPECT_EQ(out, TestPlane(20, 20, 7));
    EXPECT_EQ(mask, TestPlane(width, height, 1));
  }
}

TEST(Warps, WildMatricesReadNothingOutside) {
  // Each source pixel and each output pixel is 50, so a byte fetched from elsewhere would most
  // likely show up as another value.
  const TestPlane source(40, 20, 50), levels(7, 3, 1);
  for (const Transform& wild :
       {Shift(-30, -9), Shift(0.5f, 0.5f), Shift(-3e9f, -3e9f), Shift(NAN, 1),
        Transform{-3e38f, 3e38f, 0, -3e38f, 0, 0, 1, -1, 0}}) {
    TestPlane out(40, 20, 50);
    Wide sums(40, 20), weights(40, 20);
    const float *m = wild.m, *same = kIdentity.m;
    vdWarpAffineGrayNearestClipped(Record(source), Record(out), m, same, nullptr);
    vdWarpAffineNearestGray(Record(source), Record(out), m, 2);
    EXPECT_EQ(out, source);
    vdWarpAffineGray(Record(source), Record(out), nullptr, m, same, nullptr);
    // The wild matrix goes in on either side, since sampling and the search for covered pixels use
    // different ones. From here on nothing is compared; the calls only have to stay within their
    // planes.
    vdWarpAffineGray(Record(source), Record(out), nullptr, same, m, nullptr);
    vdWarpAffineGrayWhole(Record(source), Record(out), m, same);
    vdWarpPerspectiveGray(Record(source), Record(out), m);
    vdWarpAffineAccumulateWeighted(Record(source), Record(sums), Record(weights), Record(levels), m,
                                   same, 1, nullptr);
    vdWarpAffineSubpixelWeighted(Record(source), Record(sums), Record(weights), m, nullptr,
                                 nullptr);
  }
}

TEST(AffineWarp, Accumulates) {
  const TestPlane source = RandomPlane(12, 8, 3), levels(6, 4, 1);
  const float* m = kIdentity.m;
  Wide sums(12, 8), weights(12, 8);
  vdWarpAffineAccumulateCount(Record(source), Record(sums), Record(weights), nullptr, m, m, 0,
                              nullptr);
  // This adds to what the count warp left: first p with weight 1, then 2 * p * 4 * 255 with weight
  // 4 * 255. The factor 2 scales the sums but not the weights, and level 1 leaves a factor of 5 -
  // 1 = 4.
  vdWarpAffineAccumulateWeighted(Record(source), Record(sums), Record(weights), Record(levels), m,
                                 m, 2, nullptr);
  EXPECT_EQ(sums, Covered(source, 0, [](int p) { return p + 2 * p * 4 * 255; }));
  EXPECT_EQ(weights, Covered(source, 0, [](int) { return 1 + 4 * 255; }));

  Wide between(12, 8);
  vdWarpAffineAccumulateWeighted(Record(source), Record(sums), Record(between), nullptr,
                                 Shift(0.5f, 0.5f).m, Shift(-0.5f, -0.5f).m, 1, nullptr);
  // Without levels the factor is the full 5, and a sample halfway between pixels both ways weighs
  // 127 where an exact hit weighs 255.
  EXPECT_EQ(between.At(3, 3), 127 * 5);

  // Levels of 5 and above leave a sample out, as they do in the merge.
  const TestPlane by_column = TestPlane::FromRows({{0, 1, 4, 5, 6, 255}});
  // The weight is (5 - level) * 255 and stops at 0, so level 4 still counts with 255.
  constexpr int kWeightOfLevel[] = {1275, 1020, 255, 0, 0, 0};
  Wide level_sums(12, 8), level_weights(12, 8);
  vdWarpAffineAccumulateWeighted(Record(source), Record(level_sums), Record(level_weights),
                                 Record(by_column), m, m, 1, nullptr);
  EXPECT_EQ(level_weights, Wide::Generate(12, 8, [&](int x, int y) {
              // Six levels over twelve columns give each level two columns, hence x / 2, and the
              // single row serves the full height.
              return x < 11 && y < 7 ? kWeightOfLevel[x / 2] : 0;
            }));
  EXPECT_EQ(level_sums, Wide::Generate(12, 8, [&](int x, int y) {
              return x < 11 && y < 7 ? kWeightOfLevel[x / 2] * source.At(x, y) : 0;
            }));
}

TEST(AffineWarp, MaskedWarpFollowsTheMasksScaleAndTheSourcesSize) {
  const TestPlane mask = TestPlane::FromRows({{1, 0}, {0, 0}});
  // Eight corrections absorb a source that is seven columns narrower, and no more.
  for (const auto& [source_width, written] : {std::pair{20, 19}, {13, 12}, {12, 0}}) {
    const TestPlane source = RandomPlane(source_width, 15, 4);
    // No shifted sample can be -1, so it marks the pixels that were not written.
    Wide out(20, 20, -1);
    vdWarpAffineMaskedQ16(Record(source), Record(out), Record(mask), kIdentity.m, kIdentity.m, 0,
                          nullptr);
    EXPECT_EQ(out, Wide::Generate(20, 20,
                                  [&](int x, int y) {
                                    // Each mask cell covers 10 x 10 output pixels, and the one
                                    // that is set blocks the top left quarter. Samples are stored
                                    // with 16 fractional bits. All 15 source rows are written, but
                                    // the last source column is not.
                                    return x < written && y < 15 && (x >= 10 || y >= 10)
                                               ? source.At(x, y) << 16
                                               : -1;
                                  }))
        << source_width;
  }
}

TEST(DenseWarps, SubpixelWeights) {
  EXPECT_EQ(vdSubpixelWeight(3, 7), 255);
  EXPECT_EQ(vdSubpixelWeight(0.05f, 0), 231);
  EXPECT_EQ(vdSubpixelWeight(0.98f, 0), 255);
  // A NaN or negative position must still give a weight within a byte.
  EXPECT_EQ(vdSubpixelWeight(-0.5f, NAN), 255);

  const TestPlane source = RandomPlane(6, 5, 5);
  // The weights plane is one column wider than the values, and that extra column must stay 0.
  Wide values(6, 5), weights(7, 5);
  const _VDRect rect = {0, 0, 5, 3};
  vdWarpAffineSubpixelWeighted(Record(source), Record(values), Record(weights), Shift(0.5f, 0.5f).m,
                               nullptr, &rect);
  // Row 3 is the last in the rectangle. Column 5 samples 5.5, past the last source column, and
  // still gets a weight, 94 and not 62.
  EXPECT_EQ(weights.RowValues(3), (std::vector{62, 62, 62, 62, 62, 94, 0}));
  // The position (2.5, 3.5) rounds up to source pixel (3, 4), while row 4 lies outside the
  // rectangle and keeps its 0.
  EXPECT_EQ(values.At(2, 3), 62 * source.At(3, 4));
  EXPECT_EQ(values.At(2, 4), 0);
}

TEST(DenseWarps, NearestRoundsHalvesUpAndRepeatsTheBorder) {
  const TestPlane source = RandomPlane(32, 11, 6);
  // Sixteen threads are more than the eleven rows, so some have no row to work on.
  for (const int threads : {1, 4, 16}) {
    TestPlane out(32, 11);
    vdWarpAffineNearestGray(Record(source), Record(out), Shift(0.5f, -2).m, threads);
    EXPECT_EQ(out, TestPlane::Generate(32, 11, [&](int x, int y) {
                // x + 0.5 rounds up to x + 1, and positions beyond the border repeat the edge
                // pixel.
                return source.view().ClampedAt(x + 1, y - 2);
              }));
  }
}

TEST(DenseWarps, PerspectiveDividesAndClearsWhatFallsOutside) {
  const auto ramp = TestPlane::Generate(20, 20, [](int x, int y) { return 4 * x + 8 * y; });
  TestPlane out(20, 20, 7);
  vdWarpPerspectiveGray(Record(ramp), Record(out), kIdentity.m);
  // Unlike the affine warps, this one clears uncovered pixels, so the fill of 7 must be gone.
  EXPECT_EQ(out, Covered<uint8_t>(ramp, 0, std::identity()));
  vdWarpPerspectiveGray(Record(ramp), Record(out), Transform{1, 0, 0, 0, 1, 0, 0.25f, -0.125f}.m);
  // The divisor is 0.25 * 7 - 0.125 * 6 + 1 = 2, so the sample is taken at (3.5, 3): 14 + 24 = 38,
  // half of 76.
  EXPECT_EQ(out.At(7, 6), ramp.At(7, 6) / 2);
  // Here the divisor is 1 - 0.125 * 8 = 0, and the pixel is cleared.
  EXPECT_EQ(out.At(0, 8), 0);  // on the horizon

  Wide wide(2, 2, 7);
  vdWarpPerspectiveGray32(Record(Wide::FromRows({{-3, -4}, {9, 9}})), Record(wide),
                          Shift(0.5f, 0).m);
  // Halfway between -3 and -4 lies -3.5, which truncates toward zero to -3. The other pixels lack
  // a full neighbourhood and are cleared.
  EXPECT_EQ(wide, Wide::FromRows({{-3, 0}, {0, 0}}));
}

}  // namespace
}  // namespace vxcam::test
