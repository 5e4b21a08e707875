// Integral images, tone tables and the contrast measure.
#include "tests/engines/face/detector/cascade/integrated.h"

namespace vxcam::face {
namespace {

using test::TestPlane;
using Words = test::TestPlaneOf<uint32_t>;

// The region's first row has running square sums of 9 and 18, which shift to 4 and 9. Shifting
// each pixel's square first would give 4 and 8 instead. The 7s around the region must survive, and
// must not be taken as the sums above or to the left.
TEST(Integral, ShiftsEachRowsRunningSumAndWritesOnlyTheRegion) {
  const TestPlane threes(3, 3, 3);
  Words sums(3, 3, 7), squares(3, 3, 7);
  FdIntegralSumsSquares(threes, sums, squares, 1, nullptr, {1, 1, 2, 2});
  EXPECT_EQ(sums, Words::FromRows({{7, 7, 7}, {7, 3, 6}, {7, 6, 12}}));
  EXPECT_EQ(squares, Words::FromRows({{7, 7, 7}, {7, 4, 9}, {7, 8, 18}}));
}

TEST(Integral, TonedBandsEqualOneBuildOfTheTonedPicture) {
  const FdToneTable* tone = FdSelectToneTable(2);
  const TestPlane luma = TestPlane::Generate(9, 7, Speckle);
  Words sums(9, 7), squares(9, 7);
  // The middle band is empty and must change nothing. The last one continues from the sums in the
  // row above it, which is what the final argument asks for.
  for (const FbRect band : {FbRect{0, 0, 9, 3}, {0, 3, 9, 0}, {0, 3, 9, 4}}) {
    FdIntegralImage(luma, sums, tone, band, band.y > 0);
    FdIntegralSquares(luma, squares, 3, tone, band, band.y > 0);
  }
  // Here the tone is applied to the pixels beforehand, and the integrals are built in one go
  // without a table.
  const Integrated whole(
      TestPlane::Generate(9, 7, [&](int x, int y) { return (*tone)[luma.At(x, y)]; }), 3);
  EXPECT_EQ(sums, whole.sums);
  EXPECT_EQ(squares, whole.squares);
}

TEST(ToneTable, FollowsTheSceneClass) {
  EXPECT_EQ(FdSelectToneTable(0), nullptr);
  const std::vector<std::vector<int>> expected = {{0, 31, 130, 223, 254},
                                                  {0, 27, 84, 193, 255},
                                                  {0, 15, 63, 180, 255},
                                                  {0, 15, 48, 111, 255},
                                                  {0, 15, 48, 111, 255}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const FdToneTable& tone = *FdSelectToneTable(i + 1);
    // Samples at the inputs 0, 1, 16, 128 and 255 pin each curve, and the check below makes sure
    // that a brighter pixel never becomes darker than a dimmer one.
    EXPECT_EQ((std::vector<int>{tone[0], tone[1], tone[16], tone[128], tone[255]}), expected[i]);
    EXPECT_TRUE(std::ranges::is_sorted(tone));
  }
}

TEST(Contrast, IsTheInverseDeviationAtEverySize) {
  const struct { int side, pre_shift; } kSizes[] = {{32, 0}, {256, 1}, {1024, 5}};
  // The normaliser is 1024 over the deviation, cut to a whole number: 1024 / 73 gives 14.
  // Deviations that are too small or too large both count as no contrast.
  const struct {
    int deviation, normaliser;
  } kContrasts[] = {{0, kNoContrast}, {8, kNoContrast}, {16, 64},
                    {64, 16},         {73, 14},         {76, kNoContrast}};
  for (const auto [side, pre_shift] : kSizes) {
    for (const auto [deviation, normaliser] : kContrasts) {
      // Over an even side, stripes of 128 plus and minus the deviation have exactly that
      // deviation. At 1024 pixels the squares add up to at least 2^34, which fits 32 bits only
      // after the shift.
      const Integrated stripes(
          TestPlane::Generate(
              side + 1, side + 1,
              [&](int x, int) { return x % 2 ? 128 + deviation : 128 - deviation; }),
          pre_shift);
      // One step above the scale for this side must still give the same side.
      const FdLevel level = stripes.Level(kLargeWindow, FdScaleForSide(side, kLargeWindow) + 1);
      ASSERT_EQ(level.side(), side);
      EXPECT_EQ(level.Normaliser(1, 1), normaliser) << side << " pixels, deviation " << deviation;
    }
  }
}

}  // namespace
}  // namespace vxcam::face
