// The integral image and the mean filters.
#include "engines/beauty/image/box_filter.h"

#include <climits>
#include <vector>

#include "engines/beauty/image/integral.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/small_means.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

int SumOf(ConstPlane plane, FbRect rect) {
  int sum = 0;
  for (int y = rect.y; y < Bottom(rect); ++y) {
    for (int x = rect.x; x < Right(rect); ++x) sum += plane.At(x, y);
  }
  return sum;
}

// The expected mean, including its rounding. Even sides grow by one, and the window is cut at the
// plane's edges, not at the filtered rectangle. A window cut in width is divided exactly; one cut
// only in height uses a truncated reciprocal of 20 fractional bits, and a whole one a rounded
// reciprocal. These can differ by one, so the cases can't be merged.
int NaiveMean(ConstPlane plane, int x, int y, int side) {
  side |= 1;
  const FbRect window = Intersect({x - side / 2, y - side / 2, side, side}, plane.bounds());
  const int sum = SumOf(plane, window), area = window.width * window.height;
  if (window.width < side) return sum / area;
  if (window.height < side) return (sum * ((1 << 20) / area)) >> 20;
  // For a white 9 by 9 window the reciprocal is 12945, and 20655 * 12945 >> 20 gives 254.
  return (sum * (((1 << 21) / area + 1) >> 1)) >> 20;
}

TEST(IntegralImage, SumsWhatLiesAboveAndLeft) {
  const TestPlane source = RandomPlane(11, 5, 1);
  // The table has one more row and column than the source. Entry (x, y) excludes row y and column
  // x, so the first row and column are 0; the fill of 7 shows that they are written too.
  TestPlaneOf<uint32_t> table(12, 6, 7);
  FbIntegralImage(source, table);
  EXPECT_EQ(table, TestPlaneOf<uint32_t>::Generate(12, 6, [&](int x, int y) {
              return SumOf(source, {0, 0, x, y});
            }));
}

// Also where the rectangle goes in bands on several threads, which meet at odd rows.
TEST(BoxFilter, MatchesTheNaiveMeanInsideTheRectangleOnly) {
  TestHeap heap;
  const TestPlane source = RandomPlane(37, 21, 1);
  for (const auto& [threads, most_rows] : {std::pair(4, INT_MAX), {1, 3}, {3, 7}, {4, 5}}) {
    const ScopedJobShape shape(threads, most_rows);
    for (const int side : {2, 3, 5, 9, 21, 25, 37, 60, 1 << 30}) {
      for (const FbRect rect :
           {FbRect{0, 0, 37, 21}, {5, 6, 20, 3}, {0, 15, 2, 6}, {36, 0, 1, 1}, {3, 2, 30, 17}}) {
        // The filter works in place, but each mean must come from original values, including those
        // outside the rectangle and those in a neighbouring band.
        TestPlane plane = source;
        ASSERT_EQ(FbBoxFilter(&heap, plane, rect, side), kFbOk);
        EXPECT_EQ(plane, TestPlane::Generate(37, 21,
                                             [&](int x, int y) {
                                               return IsEmpty(Intersect(rect, {x, y, 1, 1}))
                                                          ? source.At(x, y)
                                                          : NaiveMean(source, x, y, side);
                                             }))
            << side << " " << threads << " " << most_rows;
      }
    }
  }
}

TEST(BoxFilter, SolidWhiteStaysWhite) {
  // The reciprocal's rounding shows most on white. Side 7 rounds up and stays at 255, side 9
  // rounds down to 254. At side 107 NaiveMean's formula would reach 256, more than a byte holds,
  // and 255 is required.
  const std::pair<int, int> centre_by_side[] = {{7, 255}, {9, 254}, {107, 255}, {321, 255}};
  for (const auto& [side, centre] : centre_by_side) {
    TestPlane plane(330, 330, 255);
    ASSERT_EQ(FbBoxFilter(SystemHeap(), plane, side), kFbOk);
    EXPECT_EQ(plane.At(165, 165), centre) << side;
    // Here the window is cut at the left edge, where the division is exact.
    EXPECT_EQ(plane.At(0, 165), 255);
  }
}

TEST(BoxFilter, RepeatsAndWeights) {
  TestHeap heap;
  const TestPlane source = RandomPlane(23, 9, 1), weights = RandomPlane(23, 9, 2);
  TestPlane stepwise = source, repeated = source, weighted = source;
  ASSERT_EQ(FbBoxFilter(&heap, stepwise, 5), kFbOk);
  ASSERT_EQ(FbBoxFilterWeighted(&heap, weighted, 5, weights), kFbOk);
  EXPECT_EQ(weighted, TestPlane::Generate(23, 9, [&](int x, int y) {
              const int w = weights.At(x, y);
              // Adding 127, then multiplying by 257 and shifting by 16, stands in for a rounded
              // division by 255. Source 10, mean 20 and weight 128 give 3830, then 3957 * 257 >>
              // 16 = 15.
              return ((source.At(x, y) * (255 - w) + stepwise.At(x, y) * w + 127) * 257) >> 16;
            }));
  // The second pass has to come after the weighted comparison, which needs stepwise after exactly
  // one pass.
  ASSERT_EQ(FbBoxFilter(&heap, stepwise, 5), kFbOk);
  ASSERT_EQ(FbBoxFilterRepeat(&heap, repeated, 5, 2), kFbOk);
  EXPECT_EQ(repeated, stepwise);
}

TEST(BoxFilter, RefusalsChangeNothing) {
  TestHeap heap;
  const TestPlane source = RandomPlane(8, 8, 1);
  TestPlane plane = source;
  // Side 1 succeeds even with a rectangle outside the plane, and so does an empty rectangle with
  // side 3. A rectangle that overhangs by one pixel is refused, as are weights one row short.
  EXPECT_EQ(FbBoxFilter(&heap, plane, {9, 9, 9, 9}, 1), kFbOk);
  EXPECT_EQ(FbBoxFilter(&heap, plane, {2, 2, 0, 4}, 3), kFbOk);
  EXPECT_EQ(FbBoxFilter(&heap, plane, {1, 0, 8, 8}, 3), kFbBadArgument);
  EXPECT_EQ(FbBoxFilter(&heap, plane, {0, -1, 8, 8}, 3), kFbBadArgument);
  EXPECT_EQ(FbBoxFilterWeighted(&heap, plane, 3, TestPlane(8, 7)), kFbBadArgument);
  EXPECT_EQ(plane, source);
  ExpectNoMemoryIsReported([&](FbHeap* h) { return FbBoxFilterRepeat(h, plane, 3, 2); });
  ExpectNoMemoryIsReported([&](FbHeap* h) { return FbBoxFilterWeighted(h, plane, 3, source); });
}

TEST(VerticalMean5, LeavesTwoRowsAtEachEnd) {
  const TestPlane source = RandomPlane(19, 7, 1);
  // Rows 0, 1, 5 and 6 lack a full window of five and must keep the fill value 3.
  TestPlane out(19, 7, 3);
  FbVerticalMean5(source, out);
  EXPECT_EQ(out, TestPlane::Generate(19, 7, [&](int x, int y) {
              return y < 2 || y > 4 ? 3 : SumOf(source, {x, y - 2, 1, 5}) / 5;
            }));
}

// Also in bands of a few rows on several threads, each band reading the rows of its neighbours as
// they were, with the same reports.
TEST(BoxMean4x4, FiltersTheInteriorUntilCancelled) {
  const TestPlane source = RandomPlane(40, 40, 1);
  std::vector<int> first_reports;
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {3, 1}, {4, 2}, {2, 5}}) {
    const ScopedJobShape shape(threads, most_rows);
    // With two records, row 20 is the first at 22 %.
    for (const auto& [stop_percent, last_row] : {std::pair{100, 31}, {22, 20}}) {
      TestPlane plane = source;
      std::vector<int> reports;
      // The vector has no lock, so the filter must not report from two threads at once.
      const auto report = [&](int percent) {
        reports.push_back(percent);
        return percent >= stop_percent;
      };
      EXPECT_EQ(FbBoxMean4x4(SystemHeap(), plane, {report, 2}),
                last_row == 31 ? kFbOk : kFbCancelled);
      EXPECT_EQ(plane,
                TestPlane::Generate(
                    40, 40,
                    [&](int x, int y) {
                      // The window of four is not centred: it reaches two pixels back and one
                      // forward. The 9 leftmost and 9 rightmost columns stay as they were.
                      const bool inside = x >= 9 && x <= 30 && y >= 9 && y <= last_row;
                      return inside ? SumOf(source, {x - 2, y - 2, 4, 4}) / 16 : source.At(x, y);
                    }))
          << threads << " " << most_rows;
      // There is one report per row, border rows included. A stop at row 20 follows 21 reports,
      // and that row is already filtered.
      EXPECT_EQ(reports.size(), last_row == 31 ? 40u : 21u);
      // The first shape, a single thread, sets the sequence of percentages that the banded runs
      // must repeat.
      if (stop_percent == 100 && first_reports.empty()) first_reports = reports;
      if (stop_percent == 100) {
        EXPECT_EQ(reports, first_reports);
      }
    }
    ExpectNoMemoryIsReported([](FbHeap* heap) {
      return FbBoxMean4x4(heap, TestPlane(5, 30), {[](int) { return 0; }, 0});
    });
  }
}

}  // namespace
}  // namespace vxcam::beauty
