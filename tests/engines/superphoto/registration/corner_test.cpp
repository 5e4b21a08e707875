// Finding corners and matching them.
#include "engines/superphoto/registration/correlation.h"
#include "engines/superphoto/registration/harris.h"
#include "engines/superphoto/registration/harris_planes.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;
using Corners = std::vector<ImagePoint>;
using IntPlane = test::TestPlaneOf<int32_t>;

// Accepts detectors that return a plain int as well as those that return an optional: both are
// wrapped in an optional, and value() throws on nullopt, so a failed detection fails the test
// rather than passing as an empty list. The buffer starts at kMaxPoints and is cut to the returned
// count.
template <typename Detect>
Corners Found(const Detect& detect) {
  Corners corners(kMaxPoints);
  corners.resize(std::optional<int>(detect(std::span(corners))).value());
  return corners;
}

Corners Single(ConstPlane image, int threshold, int max_points, int threads = 1) {
  return Found(
      [&](auto room) { return vdDetectHarrisSingle(image, room, threshold, max_points, threads); });
}

// Orders by row, then column, the order in which a nested y, x scan collects its peaks, so lists
// can be compared whole.
Corners Sorted(Corners corners) {
  std::ranges::sort(corners, {}, [](ImagePoint p) { return std::pair(p.y, p.x); });
  return corners;
}

// The seven planes hold three gradient products, their three smoothed versions and, last, the
// response. Each step reads what the one before wrote, so the order is fixed.
IntPlane ResponseBySteps(ConstPlane image) {
  const int w = image.width, h = image.height;
  test::TestPlaneOf<int16_t> gx(w, h), gy(w, h);
  std::vector<IntPlane> p(7, IntPlane(w, h));
  vdHarrisGradients(image, gx, gy, 1);
  vdHarrisProducts(gx, gy, {p[0], p[1], p[2]}, 1);
  vdHarrisSmoothThreePlanes({p[0], p[1], p[2]}, {p[3], p[4], p[5]});
  vdHarrisResponse({p[3], p[4], p[5]}, p[6], 1);
  return p[6];
}

// Reads pixels up to 5 away, 4 for the window and 1 for the gradient, so x and y must keep that
// distance from the edges.
int32_t ResponseByDefinition(ConstPlane image, int x, int y) {
  constexpr int kWeight[] = {28, 68, 127, 184, 209, 184, 127, 68, 28};
  double xx = 0, yy = 0, xy = 0;
  for (int v = y - 4; v <= y + 4; ++v) {
    int row[3] = {};
    for (int u = x - 4; u <= x + 4; ++u) {
      int gx = 0, gy = 0;
      for (const int d : {-1, 0, 1}) {
        gx += image.At(u + 1, v + d) - image.At(u - 1, v + d);
        gy += image.At(u + d, v + 1) - image.At(u + d, v - 1);
      }
      // Fits an int: a gradient is at most 3 * 255 = 765 and the weights sum to 1023, giving 1023
      // * 765 * 765 = 598685175.
      row[0] += kWeight[u - x + 4] * gx * gx;
      row[1] += kWeight[u - x + 4] * gy * gy;
      row[2] += kWeight[u - x + 4] * gx * gy;
    }
    // Each row's sum loses its low 9 bits before the vertical weighting. Shifting after it would
    // round differently and break the exact comparison with the stepwise response.
    xx += kWeight[v - y + 4] * (row[0] >> 9);
    yy += kWeight[v - y + 4] * (row[1] >> 9);
    xy += kWeight[v - y + 4] * (row[2] >> 9);
  }
  return int32_t(((xx * yy - xy * xy) - 0.04 * Square(xx + yy)) * 4.65661e-10);
}

TEST(Harris, FindsEveryPeakOfTheResponse) {
  const TestPlane image = test::TexturedPlane(1100, 45, 3);  // cells wider than one run
  const IntPlane response = ResponseBySteps(image);
  Corners peaks;
  for (int y = 8; y < image.height() - 8; ++y) {
    EXPECT_EQ(response.At(3 * y, y), ResponseByDefinition(image, 3 * y, y));
    for (int x = 8; x < image.width() - 8; ++x) {
      bool peak = response.At(x, y) > 3000;
      // Walks the 7 x 7 neighbourhood: i = 0 is offset (-3, -3), 24 the pixel itself, 48 is (3,
      // 3). Equal neighbours do not disqualify each other.
      for (int i = 0; i < 49; ++i)
        peak &= response.At(x, y) >= response.At(x + i % 7 - 3, y + i / 7 - 3);
      if (peak) peaks.push_back({float(x), float(y)});
    }
  }
  ASSERT_GT(peaks.size(), 100u);
  EXPECT_EQ(Sorted(Single(image, 3000, 1000)), peaks);

  // The whole-plane detector also smooths the last rows fully.
  Corners whole =
      Sorted(Found([&](auto room) { return vdDetectHarrisCorners(image, room, 3000, 1000); }));
  // The two detectors may differ near the bottom, so both lists drop their last 11 rows before
  // being compared.
  for (Corners* list : {&peaks, &whole}) {
    std::erase_if(*list, [&](ImagePoint p) { return p.y >= image.height() - 11; });
  }
  EXPECT_EQ(whole, peaks);
}

TEST(Harris, EachCellKeepsItsStrongest) {
  const TestPlane image = test::TexturedPlane(200, 168, 5);
  const Corners few = Single(image, 200, 20);
  // The limit of 20 is no hard cap here: 32 corners are expected, with the first cell's two
  // strongest in front.
  ASSERT_EQ(few.size(), 32u);
  EXPECT_EQ(Single(image, 200, 20, 3), few);
  const IntPlane response = ResponseBySteps(image);
  const auto strength = [&](ImagePoint p) { return response.At(int(p.x), int(p.y)); };
  // A limit of 1000 leaves the cell's weaker corners in the list, so the sort below has real
  // competitors to rank.
  Corners first_cell = Single(image, 200, 1000);
  std::erase_if(first_cell, [](ImagePoint p) { return p.x >= 48 || p.y >= 40; });
  std::ranges::sort(first_cell, std::greater(), strength);
  ASSERT_GT(first_cell.size(), 2u);
  EXPECT_EQ(few[0], first_cell[0]);
  EXPECT_EQ(few[1], first_cell[1]);
}

TEST(Harris, StripsAndImagesAreDetectedApart) {
  const TestPlane image = test::TexturedPlane(120, 160, 7);
  // Row 80 belongs to neither half: the upper covers rows 0 to 79, the lower 81 to 159. Lower
  // corners therefore need 81 added to y.
  const ConstPlane halves[] = {image.view().Crop({0, 0, 120, 80}),
                               image.view().Crop({0, 81, 120, 79})};
  Corners upper(64), lower(64);
  int counts[2] = {};
  vdDetectHarrisImages(halves, std::array{std::span(upper), std::span(lower)}, counts, 64);
  upper.resize(counts[0]);
  for (int i = 0; i < counts[1]; ++i) upper.push_back(lower[i] + ImagePoint{0, 81});
  EXPECT_GT(counts[1], 10);

  const auto strips = [&](int max_points, int threads) {
    return Found(
        [&](auto room) { return vdDetectHarrisStrips(image, room, max_points, false, threads); });
  };
  EXPECT_EQ(strips(128, 4), upper);
  EXPECT_EQ(strips(128, 1), Single(image, 3000, 128));
  // Unlike the single detector, the strips keep exactly to the limit.
  EXPECT_EQ(strips(20, 2).size(), 20u);
  EXPECT_EQ(strips(128, 99), Corners{});
}

TEST(Harris, SurvivesTinyImagesAndLackOfMemory) {
  Corners room(32);
  // No size leaves a pixel 8 away from all edges, so even threshold 0 finds nothing. That is a
  // count of 0, not a failure.
  for (const auto& [width, height] : {std::pair(1, 1), {8, 40}, {40, 16}, {16, 9}}) {
    const TestPlane image = test::RandomPlane(width, height, 1);
    EXPECT_EQ(vdDetectHarrisSingle(image, room, 0, 32), 0);
    EXPECT_EQ(vdDetectHarrisCorners(image, room, 0, 32), 0);
    ResponseBySteps(image);
  }
  const TestPlane image = test::RandomPlane(24, 24, 1);
  const ScopedThreadPool pool(1);  // starting threads would take memory too
  for (int nth = 0; nth < 9; ++nth) {
    {
      // The inner scope ends this fault before the next is set. On a failed allocation one
      // detector returns nullopt, the other 0.
      const test::ScopedFault fault(test::Fault::kAllocation, nth);
      EXPECT_EQ(vdDetectHarrisSingle(image, room, 0, 32), std::nullopt);
    }
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    EXPECT_EQ(vdDetectHarrisCorners(image, room, 0, 32), 0);
  }
}

TEST(Correlation, KeepsOnlyUndisputedPairs) {
  const TestPlane image = test::RandomPlane(300, 30, 2);
  // Both images are the same, so a true match has equal columns. The size of the room caps the
  // number of pairs.
  const auto pairs = [&](const Corners& first, const Corners& second, size_t room = 9) {
    std::vector<_VDMatch> matches(room);
    matches.resize(vdFindCorrelationMatches(image, image, first, second, matches, 7, 40000));
    std::vector<std::pair<float, float>> columns;
    for (const _VDMatch& match : matches) columns.emplace_back(match.x1, match.x2);
    return columns;
  };
  using Columns = std::vector<std::pair<float, float>>;
  const Corners three{{7, 7}, {50.5, 15}, {292, 22}}, reversed(three.rbegin(), three.rend());
  EXPECT_EQ(pairs(three, reversed), (Columns{{7, 7}, {50.5, 50.5}, {292, 292}}));
  EXPECT_EQ(pairs(three, reversed, 1), (Columns{{7, 7}}));
  EXPECT_EQ(pairs({{50, 15}, {50.5, 15}}, three), Columns{});          // a tie
  // Columns 7 and 292 of 300 matched above; 6 and 293 are one pixel too close to the edge.
  EXPECT_EQ(pairs({{6, 15}, {293, 15}, {NAN, 9}}, three), Columns{});  // at the border
  // The squared distance may reach 40000: 201 columns apart gives 40401 and is refused, 200 gives
  // exactly 40000 and is kept.
  EXPECT_EQ(pairs({{20, 15}}, {{221, 15}}), Columns{});
  EXPECT_EQ(pairs({{20, 15}}, {{220, 15}}), (Columns{{20, 220}}));
}

}  // namespace
}  // namespace vxcam::superphoto
