/*
 * Compares the table and cell-map blending routines with slower results computed one sample at a
 * time. Random planes serve as coarse maps that UpsampledRow enlarges to pixel positions, and the
 * blend is repeated over the formats and components. UpsampledRow is first checked against itself,
 * run against single pixels, because the blend test then uses its single-pixel form as the
 * reference.
 */
#include "engines/beauty/image/cell_blend.h"

#include "engines/beauty/image/level_tables.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;

TEST(LevelTables, MoveLevelsTowardTheTarget) {
  // Weights are in Q12, so 1024 is a quarter: 0 moves to 50, and 255 moves to 241.25, kept as 241.
  const ByteTable quarter = FbLevelMixTable(1024, 200);
  EXPECT_EQ(std::tuple(quarter[0], quarter[200], quarter[255]), std::tuple(50, 200, 241));
  EXPECT_EQ(FbLevelMixTableHalf(2049, 200), quarter);
  EXPECT_EQ(FbLevelMixTable(1024, uint32_t(-1)), kIdentityTable);
  EXPECT_EQ(FbLevelMixTable(5000, 255)[0], 255) << "an overshoot must not wrap";
}

TEST(CellWalker, RunsEqualSinglePixelsEvenBeyondTheMap) {
  const TestPlane map = RandomPlane(37, 3, 1);
  for (int shift = 0; shift <= 5; ++shift) {
    // The map covers at most 37 << 5 = 1184 pixels, so 700 samples from 900 run past its end. A
    // step shift of 1 takes every second pixel, as subsampled chroma needs.
    for (const auto& [first, step_shift] : {std::pair(0, 0), {3, 0}, {6, 1}, {5, 1}, {900, 0}}) {
      const UpsampledRow row(map, {shift, shift}, (3 << shift) / 2 + 1);
      uint8_t run[700];
      row.CopyTo(run, first, 700, step_shift);
      for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(run[i], row[first + (i << step_shift)]) << shift << " " << first << " " << i;
      }
    }
  }
}

TEST(CellBlendLut, BlendsOnlyTheRectangleInEveryFormat) {
  TestPlane weights = RandomPlane(150, 4, 2);
  // Zero weights over the first 70 cells, or 280 pixels, create a long stretch that must remain
  // unchanged.
  FillPlane(weights.view().Crop({0, 0, 70, 4}), 0);
  const TestPlane indices = RandomPlane(75, 2, 3);
  const ByteTable table = MakeTable([](int i) { return 255 - i; });
  const FbRect rect = {6, 2, 600, 14};
  for (GT_FMT format : kRetouchFormats) {
    for (Component component : kComponents) {
      const TestImage image(format, 620, 20);
      const Channel channel = ComponentOf(image, component);
      TestPlane expected = SamplesOf(image, component);
      // Map coordinates count from the rectangle's corner, and image coordinates add its offset of
      // (6, 2). The steps visit each chroma sample once; visiting it again would blend it twice.
      for (int y = 0; y < rect.height; y += 1 << channel.shift_y) {
        for (int x = 0; x < rect.width; x += 1 << channel.shift_x) {
          const int weight = UpsampledRow(weights, {2, 2}, y)[x];
          const int target = table[UpsampledRow(indices, {3, 3}, y)[x]];
          uint8_t& p = expected.At((x + 6) >> channel.shift_x, (y + 2) >> channel.shift_y);
          p = (target * weight + p * (256 - weight)) >> 8;
        }
      }
      const CellMap weight_map = {weights, {2, 2}, {6, 2}};
      const CellMap index_map = {indices, {3, 3}, {6, 2}};
      EXPECT_EQ(FbCellBlendLut(component, image, weight_map, index_map, rect, table), kFbOk);
      // Columns 6 to 620 exceed an image 620 wide. The comparison comes after this call, so it
      // also proves that the refusal wrote nothing.
      EXPECT_EQ(FbCellBlendLut(component, image, weight_map, index_map, {6, 2, 615, 4}, table),
                kFbBadArgument);
      EXPECT_TRUE(SamplesOf(image, component) == expected) << std::hex << format;
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
