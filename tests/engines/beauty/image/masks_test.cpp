// Dilation, regions, paths and the contour circle.
#include <climits>
#include <tuple>
#include <vector>

#include "engines/beauty/image/contour_circle.h"
#include "engines/beauty/image/dilate.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/regions.h"
#include "engines/beauty/image/trace_path.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

// Also in bands of a few rows on several threads, which meet where the window reaches across.
TEST(MaskDilate, MatchesTheNaiveSquareInPlace) {
  // 7 is the value that spreads. Each pixel within the radius of a 7, counted as the larger of the
  // column and row distance, becomes 7, and the rest become 99 whatever they held. Radius 0 only
  // separates the two, and 1000 exceeds the plane, so a single 7 fills it.
  const TestPlane source = RandomPlane(23, 13, 1, 0, 14);
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 2}, {4, 7}, {2, 3}})
    for (const int radius : {0, 1, 3, 1000}) {
      const ScopedJobShape shape(threads, most_rows);
      TestPlane mask = source;
      // Source and destination are one plane, so pixels written early must not be taken for source
      // pixels later. The expected plane is computed from the untouched source.
      ASSERT_EQ(FbMaskDilate(SystemHeap(), mask, mask, radius, 7, 99), kFbOk);
      EXPECT_EQ(mask, TestPlane::Generate(23, 13,
                                          [&](int x, int y) {
                                            for (int i = 0; i < 23 * 13; ++i) {
                                              const int distance = std::max(std::abs(i % 23 - x),
                                                                            std::abs(i / 23 - y));
                                              if (source.data()[i] == 7 && distance <= radius)
                                                return 7;
                                            }
                                            return 99;
                                          }))
          << radius << " " << threads << " " << most_rows;
    }
  for (const int most_rows : {INT_MAX, 2}) {
    const ScopedJobShape shape(4, most_rows);
    ExpectNoMemoryIsReported(
        [&](FbHeap* heap) { return FbMaskDilate3x3(heap, source, TestPlane(23, 13), 7, 0); });
  }
}

// The search is limited to columns 1 to 7 and rows 1 to 3; the row of ones above would otherwise
// join the regions. Diagonal neighbours connect. The single pixel at (3, 1) comes first although
// (1, 1) precedes it, because it ends at row 1 while the other region runs on to row 3.
TEST(Regions, WorkedExample) {
  const TestPlane plane = TestPlane::FromRows({{1, 1, 1, 1, 1, 1, 1, 1},
                                               {1, 1, 0, 1, 0, 1, 0, 0},
                                               {1, 1, 0, 0, 0, 1, 0, 1},
                                               {1, 0, 1, 1, 1, 0, 0, 1}});
  TestHeap heap;
  RegionList regions;
  ASSERT_EQ(FbLabelRegions(&heap, plane, &regions, {1, 1, 7, 3}, 1), kFbOk);
  ASSERT_EQ(regions.size(), 3);
  EXPECT_EQ(regions[0].box(), (FbRect{3, 1, 1, 1}));
  EXPECT_EQ(regions[1].box(), (FbRect{1, 1, 5, 3}));
  EXPECT_EQ(regions[2].box(), (FbRect{7, 2, 1, 2}));
  // In a region's mask 3 is the region itself, 2 a pixel that touches it, also diagonally, and 1 a
  // pixel that does not. The 1 here is the neighbouring region's pixel at (3, 1).
  EXPECT_EQ(TestPlane(regions[1].mask.view()),
            TestPlane::FromRows({{3, 2, 1, 2, 3}, {3, 2, 2, 2, 3}, {2, 3, 3, 3, 2}}));
  // The points start at the region's last pixel in row order, (4, 3), and spread breadth first:
  // its neighbours (5, 2) and (3, 3), then theirs, ending at (1, 1).
  EXPECT_EQ(std::vector(regions[1].points.begin(), regions[1].points.end()),
            (std::vector<FbPoint>{{4, 3}, {5, 2}, {3, 3}, {5, 1}, {2, 3}, {1, 2}, {1, 1}}));

  // Packs both flags into one number: 1 is a candidate, 3 a marked candidate, 0 neither.
  const auto flags = [&] {
    std::vector<int> all;
    for (const FbRegion& region : regions) all.push_back(region.candidate + 2 * region.mark);
    return all;
  };
  // The regions have 1, 7 and 2 points, and a region must exceed the limit. With 7 none does and
  // the flags stay as they were; with 1 the single pixel loses its candidacy and the other two are
  // marked.
  EXPECT_EQ(FbRegionsMarkLarge(&regions, 7), kFbNothingDone);
  EXPECT_EQ(flags(), (std::vector{1, 1, 1}));
  EXPECT_EQ(FbRegionsMarkLarge(&regions, 1), kFbOk);
  EXPECT_EQ(flags(), (std::vector{0, 3, 3}));
  EXPECT_EQ(FbLabelRegions(&heap, plane, &regions, 9), kFbNothingDone);
  EXPECT_EQ(FbLabelRegions(&heap, plane, &regions, {0, 0, 0, 3}, 1), kFbBadArgument);
}

// Dense masks, and sparse ones whose gaps are longer than the scan takes a pixel at a time.
TEST(Regions, PartitionRandomMasks) {
  for (int seed = 0; seed < 80; ++seed) {
    const bool sparse = seed >= 60;
    const int width = sparse ? 40 + 7 * (seed % 20) : 1 + seed % 30;
    TestPlane plane = RandomPlane(width, 25, seed, 0, sparse ? 12 + seed % 30 : 1 + seed % 3);
    TestHeap heap;
    RegionList regions;
    ASSERT_EQ(FbLabelRegions(&heap, plane, &regions, 0), kFbOk);
    for (const FbRegion& region : regions) {
      // The increment uses up the pixel, so a point listed twice, or in two regions, fails the
      // comparison with 0.
      for (const FbPoint point : region.points) ASSERT_EQ(plane.At(point.x, point.y)++, 0);
      // With the region taken out, nothing of the value may be left beside it.
      for (const FbPoint point : region.points) {
        for (int i = 0; i < 9; ++i) {
          ASSERT_NE(plane.view().ClampedAt(point.x + i % 3 - 1, point.y + i / 3 - 1), 0);
        }
      }
    }
    // No zero remains, so the regions together covered all pixels of the value.
    EXPECT_EQ(std::count(plane.data(), plane.data() + width * 25, 0), 0);
  }
  ExpectNoMemoryIsReported([](FbHeap* heap) {
    RegionList regions;
    return FbLabelRegions(heap, RandomPlane(20, 20, 1, 0, 9), &regions, 0);
  });
}

// Many more components than are completed at once, on several threads: the same list as one
// thread's, and after a lack of memory the part of it completed before.
TEST(Regions, ComeInOrderOnAnyNumberOfThreads) {
  const TestPlane plane = RandomPlane(64, 48, 7, 0, 3);
  // Reduces a run to what can be compared. The last point depends on the order in which a region
  // was walked, so it reveals a different traversal even if box and count agree. The regions are
  // freed on return, while their heap belongs to the caller and outlives them.
  const auto label = [&](int threads, TestHeap& heap) {
    const ScopedJobShape shape(threads, INT_MAX);
    RegionList regions;
    const FbStatus status = FbLabelRegions(&heap, plane, &regions, 0);
    std::vector<std::tuple<FbRect, int, FbPoint>> list;
    for (const FbRegion& region : regions) {
      list.emplace_back(region.box(), region.count(), region.points[region.count() - 1]);
    }
    return std::pair(status, list);
  };
  TestHeap heap, threaded;
  const auto [status, serial] = label(1, heap);
  ASSERT_EQ(status, kFbOk);
  ASSERT_GT(serial.size(), 150u);
  EXPECT_EQ(label(4, threaded), std::pair(FbStatus{kFbOk}, serial));
  // The count comes from the single-threaded run. Failing every 37th of these allocations in turn
  // stops the threaded run at different stages; the regions it returns must then be a prefix of
  // the serial list, with no gaps.
  const int allocations = heap.allocations();
  for (int nth = 0; nth < allocations; nth += 37) {
    TestHeap failing;
    failing.FailAllocation(nth);
    const auto [failed, part] = label(3, failing);
    EXPECT_EQ(failed, kFbNoMemory) << nth;
    // Must hold before the comparison below, which reads as many serial entries as there are in
    // part.
    ASSERT_LE(part.size(), serial.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), serial.begin())) << nth;
  }
}

TEST(TracePath, TiesAndEnds) {
  const TestPlane map =
      TestPlane::FromRows({{1, 9, 5, 9, 0, 0}, {1, 2, 5, 2, 8, 0}, {7, 9, 5, 9, 0, 9}});
  using Path = std::vector<int32_t>;
  // The path starts at column 2, row 1, and goes left to column 0 and right to column 4, moving at
  // most one row per column. Columns after 4 repeat its row: the maximum paths stay in row 1 at
  // column 5 although the 9 in row 2 is within reach.
  const auto trace = [&](auto tracer) {
    Path path(6, -1);
    tracer(map, {2, 1}, 4, path);
    return path;
  };
  // The tracers differ in ties. In column 1 both 9s are maxima: the first variant takes row 0 and
  // the last takes row 2. The minimum path takes the upper of the two 1s in column 0.
  EXPECT_EQ(trace(FbTraceMinPath), (Path{0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(trace(FbTraceMaxPathFirst), (Path{0, 0, 1, 0, 1, 1}));
  EXPECT_EQ(trace(FbTraceMaxPathLast), (Path{2, 2, 1, 2, 1, 1}));
}

TEST(ContourCircle, FitsADisc) {
  const TestPlane crop = TestPlane::Generate(100, 100, [](int x, int y) {
    return (x - 45) * (x - 45) + (y - 55) * (y - 55) <= 35 * 35 ? 80 : 200;
  });
  ContourCircle c;
  ASSERT_EQ(FbFitContourCircle(crop, {30, 5, 94}, &c), kFbOk);
  // The centre lands one pixel left of and above the disc's (45, 55), while the radius is exact.
  EXPECT_EQ(std::tuple(c.centre.x, c.centre.y, c.radius), std::tuple(44, 54, 35));
  EXPECT_EQ(std::tuple(c.left.top, c.left.bottom, c.right.top, c.right.bottom),
            std::tuple(23, 87, 22, 88));
}

TEST(ContourCircle, SucceedsOnlyWithACircle) {
  const TestPlane bar =
      TestPlane::Generate(100, 100, [](int x, int) { return x >= 15 && x <= 84 ? 80 : 200; });
  // Each search gives a first column and a range of rows. Columns 4 and 93 both work and lead to
  // the same circle, 3 and 95 do not. A range past the plane's last row finds nothing, and a
  // reversed one, 6 to 5, is an error.
  const std::pair<ContourSearch, FbStatus> cases[] = {
      {{4, 5, 94}, kFbOk},          {{93, 5, 94}, kFbOk},          {{95, 5, 94}, kFbNothingDone},
      {{3, 5, 94}, kFbNothingDone}, {{4, 5, 100}, kFbNothingDone}, {{4, 6, 5}, kFbFailed},
      {{4, 0, 4}, kFbNothingDone},   // the left side runs into the edge
      {{4, 50, 50}, kFbNothingDone}  // too few distinct points
  };
  for (const auto& [search, status] : cases) {
    ContourCircle c = {};
    EXPECT_EQ(FbFitContourCircle(bar, search, &c), status) << search.first_column;
    // c starts as zeros, so this also shows that a search without success writes no circle.
    EXPECT_EQ(std::tuple(c.centre.x, c.centre.y, c.radius),
              status == kFbOk ? std::tuple(49, 49, 45) : std::tuple(0, 0, 0));
  }
  ContourCircle c;
  EXPECT_EQ(FbFitContourCircle({}, {4, 5, 94}, &c), kFbBadArgument);
}

// The strengths match the four pixels right of a column minus the four left of it: column 14 has
// 400 - 0, column 16 has 400 - 100. Columns 14 and 15 tie, and the first wins, reported as an
// offset from column 10. The second call reaches past the row's 30 pixels and must leave the
// results alone.
TEST(RowEdgeMax, WorkedValues) {
  std::vector<uint8_t> row(30, 100);
  std::fill_n(row.begin(), 15, 0);
  std::vector<int> strengths(10);
  int index = -1;
  EXPECT_EQ(FbRowEdgeMax(row, strengths.data(), 10, 20, &index), kFbOk);
  EXPECT_EQ(FbRowEdgeMax(row, strengths.data(), 25, 31, &index), kFbNothingDone);
  EXPECT_EQ(strengths, (std::vector{0, 100, 200, 300, 400, 400, 300, 200, 100, 0}));
  EXPECT_EQ(index, 4);
}

}  // namespace
}  // namespace vxcam::beauty
