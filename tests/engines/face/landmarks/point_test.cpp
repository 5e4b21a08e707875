// What moves a single point: descriptors, the linear step, the search and the refiners.
#include "engines/face/landmarks/point_step.h"
#include "engines/face/landmarks/refiner.h"
#include "tests/support/scenes.h"

namespace vxcam::face::landmarks {
namespace {

using test::TestPlane;

TEST(Descriptor, PutsARampIntoTheBinOfItsDirection) {
  struct Case {
    int dx, dy, bin_a, bin_b;
  };
  // Bins are 45 degrees wide and run from right over up, with rows counting downward. A takes the
  // bin that the angle lies in and B the nearest one: (4, -2) is at 27 degrees, so 0 for A and 1
  // for B. Exactly down and exactly right are borders that A gives to the bin before, 5 and 7.
  const Case cases[] = {{5, -1, 0, 0},  {4, -2, 0, 1},  {3, -3, 1, 1}, {1, -4, 1, 2}, {0, -3, 2, 2},
                        {-2, -4, 2, 3}, {-5, -2, 3, 4}, {-3, 0, 4, 4}, {-3, 3, 5, 5}, {0, 3, 5, 6},
                        {2, 4, 6, 7},   {4, 3, 7, 7},   {3, 0, 7, 0}};
  for (const auto [dx, dy, bin_a, bin_b] : cases) {
    const auto block = TestPlane::Generate(
        12, 12, [step_x = dx, step_y = dy](int x, int y) { return 128 + step_x * x + step_y * y; });
    Descriptor a = {}, b = {};
    // Nine cells share 65536, which leaves 7281 for the one filled bin of each.
    for (int cell = 0; cell < 9; ++cell) a[8 * cell + bin_a] = b[8 * cell + bin_b] = 65536 / 9;
    EXPECT_EQ(FfdPatchDescriptorA(block), a) << dx << "," << dy;
    EXPECT_EQ(FfdPatchDescriptorB(block), b) << dx << "," << dy;
  }
}

TEST(Descriptor, IsEmptyWhenFlatAndSaturatesWhenAllIsInOneBin) {
  TestPlane block(12, 12, 50);
  EXPECT_EQ(FfdPatchDescriptorA(block), Descriptor{});
  // This pixel is on the block's edge, and all the gradient it causes falls into one bin of the
  // first cell. That bin's share would be 65536, one too many for 16 bits.
  block.At(0, 1) = 0;
  Descriptor expected = {};
  expected[7] = 65535;
  EXPECT_EQ(FfdPatchDescriptorA(block), expected);
}

TEST(Descriptor, RepeatsThePatchBorder) {
  const TestPlane patch = test::RandomPlane(20, 20, 1);
  // A block runs from 5 pixels before its point to 6 after it. The second point thus reaches over
  // the left and lower borders, and the third lies wholly outside.
  for (const Point pixel : {Point{8, 9}, {2, 18}, {-400, 7}}) {
    const auto block = TestPlane::Generate(12, 12, [&](int x, int y) {
      return patch.view().ClampedAt(pixel.x - 5 + x, pixel.y - 5 + y);
    });
    EXPECT_EQ(DescribePoint(patch, pixel * 1024 + Point{1000, 3}, FfdPatchDescriptorA),
              FfdPatchDescriptorA(block));
  }
}

TEST(RegressPoint, TakesOffTheClampedEstimate) {
  PointRegressor regressor = {};
  regressor.x[3] = -9000;
  regressor.y[3] = 300;
  Point point = {};
  // The estimate across is -9000, which is cut to -5120 and then subtracted, hence the positive
  // result.
  RegressPoint(regressor, {0, 0, 0, 1024}, 5120, point);
  EXPECT_EQ(point, (Point{5120, -300}));
}

TEST(SearchPoint, FindsTheEdgeOrStays) {
  const auto edge = TestPlane::Generate(40, 40, [](int x, int) { return x < 23 ? 50 : 200; });
  DescriptorWeights weights = {};
  // The lowest sum wins, so a negative weight draws the point and the positive ones beside it push
  // the edge out of the outer cells.
  weights[4 * 8] = -100;  // brighter to the right in the middle cell
  weights[3 * 8] = weights[5 * 8] = 50;
  const Point start = {19 * 1024 + 100, 20 * 1024};
  // Each row is as good as the next, so the first wins.
  for (const SearchGrid grid : {SearchGrid{5, 1, 1}, {7, 1, 2}}) {
    Point point = start;
    // The first grid tries columns 14 to 24 one by one and the second 12 to 26 by twos, and both
    // meet 22. The fraction of 100 survives the move.
    FfdSearchPoint(edge, point, weights, grid, FfdPatchDescriptorB);
    EXPECT_EQ(point, (Point{22 * 1024 + 100, 19 * 1024}));
  }
  Point point = start;
  // On a flat patch no place beats the start, so here a tie leaves the point alone.
  FfdSearchPoint(TestPlane(40, 40, 9), point, weights, {5, 1, 1}, FfdPatchDescriptorB);
  FfdSearchPoint(edge, point, weights, {0, 0, 2}, FfdPatchDescriptorB);
  EXPECT_EQ(point, start);
}

test::TestPlaneOf<uint32_t> IntegralOf(ConstPlane patch) {
  test::TestPlaneOf<uint32_t> integral(patch.width, patch.height);
  Integrate(patch, integral);
  return integral;
}

TEST(Haar, MatchesSumsOfPixels) {
  const TestPlane patch = test::RandomPlane(16, 16, 2);
  const auto integral = IntegralOf(patch);
  const std::pair<HaarType, int (*)(int, int)> signs[] = {
      {kRightMinusLeft, [](int x, int) { return x < 3 ? -1 : 1; }},
      {kBottomMinusTop, [](int, int y) { return y < 2 ? -1 : 1; }},
      {kDiagonal, [](int x, int y) { return (x < 3) == (y < 2) ? -1 : 1; }},
      {kOuterMinusMiddle, [](int x, int) { return x / 2 == 1 ? -1 : 1; }}};
  for (const auto& [type, sign] : signs) {
    int difference = 0;
    for (int i = 0; i < 24; ++i) difference += sign(i % 6, i / 6) * patch.At(5 + i % 6, 4 + i / 6);
    // Window (3, 1) and box (1, 2) give the corner (4, 3) in the integral. The corner's own row
    // and column are left out, so the sum begins at pixel (5, 4).
    EXPECT_EQ(MeasureHaar(integral, 3, 1, {1, 2, 6, 4, type}).difference, difference) << type;
  }
  EXPECT_EQ(MeasureHaar(integral, 8, 1, {1, 2, 6, 4, kDiagonal}).sum, 0);
}

TEST(RefinePoint, MovesOntoWhatItsStumpsVoteFor) {
  // One stump sees a bright pixel's column, the other its row.
  Refiner refiner = {{3, 3, 5, 5}, -7, {}};
  refiner.stumps[0] = {{3, 0, 2, 9, kRightMinusLeft}, 1000, 50};
  refiner.stumps[1] = {{0, 3, 9, 2, kBottomMinusTop}, 1000, 50};
  TestPlane patch(40, 40, 10);
  // Taken before the bright pixel goes in, so nothing here can draw a point.
  const auto flat = IntegralOf(patch);
  patch.At(21, 19) = 250;
  const auto refined = [&](IntegralImage integral, Point point) {
    FfdRefinePoint(integral, point, refiner);
    return point;
  };
  // A point that moves ends on a whole pixel, while one that stays keeps its fraction, even far
  // outside the patch.
  const Point start = {20 * 1024 + 300, 20 * 1024 - 300}, outside = {-9000, 99000};
  EXPECT_EQ(refined(IntegralOf(patch), start), (Point{21 * 1024, 19 * 1024}));
  EXPECT_EQ(refined(flat, start), start);
  EXPECT_EQ(refined(flat, outside), outside);

  // Worse neighbours beyond a range of one pixel weigh nothing.
  refiner.range = {1, 1, 1, 1};
  EXPECT_EQ(refined(IntegralOf(patch), {21 * 1024, 20 * 1024}), (Point{21 * 1024, 19 * 1024}));
}

}  // namespace
}  // namespace vxcam::face::landmarks
