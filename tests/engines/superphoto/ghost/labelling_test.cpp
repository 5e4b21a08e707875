/*
 * Checks the two labellers on small byte planes. One fills small enclosed zero regions of a mask
 * and reports their number and largest sides; the other numbers nonzero regions and describes
 * them. Both treat pixels that touch at corners as connected. Hand-made shapes pin the limits, and
 * a recursive flood fill serves as an independent count.
 */
#include "engines/superphoto/ghost/labelling.h"

#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

FilledBlobs FillHoles(Plane mask) {
  // The extra byte puts the work area at an odd address and 0xab fills it with garbage, so the
  // labeller can rely on neither alignment nor zeroed memory.
  std::vector<uint8_t> work(vdGetBlobLabelMemorySize() + 1, 0xab);
  return vdLabelBlobs(mask, 5, work.data() + 1);
}

TEST(HoleFilling, TakesOnlySmallEnclosedRegions) {
  const struct {
    std::vector<FbRect> holes;
    int count, max_width, max_height;
  } cases[] = {
      {{}, 0, -1, -1},
      {{{10, 10, 25, 20}, {50, 10, 2, 30}}, 2, 25, 30},
      {{{10, 10, 30, 20}}, 0, -1, -1},
      {{{0, 9, 2, 2}, {9, 0, 2, 2}, {98, 9, 2, 2}, {9, 78, 2, 2}}, 0, -1, -1},
      {{{5, 5, 1, 1}, {6, 6, 1, 1}, {5, 7, 1, 1}}, 1, 2, 3},            // corners touch
      {{{10, 10, 1, 20}, {40, 10, 1, 20}, {10, 30, 31, 1}}, 0, -1, -1}  // a U, judged by its box
  };
  for (const auto& [holes, count, max_width, max_height] : cases) {
    TestPlane mask(100, 80, 5);
    for (const FbRect hole : holes) FillPlane(mask.view().Crop(hole), 0);
    // In each case the holes are either all filled or all kept. The copy must be taken before
    // `FillHoles` changes the mask.
    const TestPlane expected = count ? TestPlane(100, 80, 5) : mask;
    const FilledBlobs filled = FillHoles(mask);
    EXPECT_EQ(std::tuple(filled.count, filled.max_width, filled.max_height),
              std::tuple(count, max_width, max_height));
    EXPECT_EQ(mask, expected);
  }
}

TEST(HoleFilling, ReusesFreedSlotsAndThenGivesUp) {
  // Zeros lie where both coordinates are odd, 400 * 300 = 120,000 single-pixel holes. Filling
  // stops at 30,000, so the last hole stays open.
  auto dots = TestPlane::Generate(801, 601, [](int x, int y) { return x & y & 1 ? 0 : 5; });
  EXPECT_EQ(FillHoles(dots).count, 30'000);
  EXPECT_EQ(dots.At(799, 599), 0);

  // 20,000 U shapes each take two slots and give one back.
  auto cups = TestPlane::Generate(
      801, 301, [](int x, int y) { return x % 4 && y % 3 && (x % 4 != 2 || y % 3 == 2) ? 0 : 5; });
  // Without reuse the shapes would need 40,000 slots, more than the 30,000 holes filled above.
  EXPECT_EQ(FillHoles(cups).count, 20'000);
  EXPECT_EQ(cups, TestPlane(801, 301, 5));
}

// Clears the region at (x, y) and returns its size; all of it must carry `label`.
int Flood(Plane source, ConstPlane labels, int x, int y, int label) {
  if (!source.Contains(x, y) || !source.At(x, y)) return 0;
  EXPECT_EQ(labels.At(x, y), label);
  // Clearing before the recursion ends it, and keeps the caller's scan from counting a region
  // twice.
  source.At(x, y) = 0;
  int size = 1;
  for (int i = 0; i < 9; ++i) size += Flood(source, labels, x + i % 3 - 1, y + i / 3 - 1, label);
  return size;
}

TEST(RegionLabels, AgreeWithAFloodFill) {
  for (const int percent : {20, 40, 60}) {
    test::Random random(percent);
    auto source =
        TestPlane::Generate(51, 40, [&](int, int) { return random.Between(0, 99) < percent; });
    TestPlane labels(51, 40);
    _VDBlobStats stats[255];
    int count = vdLabelRegions(source, labels, stats).value();
    for (int i = 0; i < 51 * 40; ++i) {
      if (!source.data()[i]) continue;
      const int label = labels.data()[i];
      EXPECT_EQ(Flood(source, labels, i % 51, i / 51, label), stats[label - 1].pixels);
      --count;
    }
    // Each flood removed one region, so zero means the labeller found the same number.
    EXPECT_EQ(count, 0);
  }
}

TEST(RegionLabels, DescribeAsManyRegionsAsThereIsRoomFor) {
  const auto source = TestPlane::FromRows({{0, 10, 20, 0, 0, 7}, {0, 0, 0, 32, 0, 0}});
  TestPlane labels(6, 2, 9);
  _VDBlobStats stats;
  // There is room for one description, yet both regions are counted and labelled. The initial 9s
  // show that the background is written too.
  EXPECT_EQ(vdLabelRegions(source, labels, {&stats, 1}), 2);
  EXPECT_EQ(labels, TestPlane::FromRows({{0, 1, 1, 0, 0, 2}, {0, 0, 0, 1, 0, 0}}));
  // The first region joins 10, 20 and, diagonally, 32: a 3 x 2 box, sum 62 and mean 62 / 3 = 20.
  EXPECT_EQ(std::tuple(stats.box.x0, stats.box.y1, stats.longer_side, stats.shorter_side,
                       stats.box_area, stats.sum, stats.mean),
            std::tuple(1, 1, 3, 2, 6, 62, 20));

  const test::ScopedFault fault(test::Fault::kAllocation, 0);
  EXPECT_FALSE(vdLabelRegions(source, labels, {}));
}

}  // namespace
}  // namespace vxcam::superphoto
