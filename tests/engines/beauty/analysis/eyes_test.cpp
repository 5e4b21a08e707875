// The steps of the eye analysis that a well-drawn face does not put to the test.
#include <climits>

#include "engines/beauty/analysis/eye.h"
#include "engines/beauty/analysis/eye_crop.h"
#include "engines/beauty/analysis/eye_pair.h"
#include "engines/beauty/analysis/sclera.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/jobs.h"
#include "tests/engines/beauty/image/test_image.h"
#include "tests/support/drawn_face.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

using test::DrawnFace;
using test::TestPlane;

// The diagonals belong to up and down: 45 is still up, and 135 and -135 are both down. Right and
// left begin one degree further on, at 46 and -46.
static_assert(OrientationOf(45) == Orientation::kUp && OrientationOf(46) == Orientation::kRight &&
              OrientationOf(-46) == Orientation::kLeft &&
              OrientationOf(135) == Orientation::kDown &&
              OrientationOf(-135) == Orientation::kDown);

// Each stripe is five columns wide on a ground of level 20. The brightest one leads, and its
// partner is chosen by place before brightness: beside the leader at 30, the stripe at 48 with
// level 140 loses to the one at 72 with only 90. With the leader at 43 no stripe will do as a
// partner, and there is no pair at all.
TEST(Sclera, PairsTheBrightestColumnWithAWellPlacedOne) {
  using Stripes = std::vector<std::pair<int, int>>;  // column and level
  const struct {
    Stripes stripes;
    int left;  // 0 for none
    int right;
  } cases[] = {{{{30, 150}, {70, 120}}, 30, 70},
               {{{30, 150}, {48, 140}, {72, 90}}, 30, 72},
               {{{28, 90}, {70, 150}, {88, 140}}, 28, 70},
               {{{20, 149}, {60, 60}, {85, 150}}, 20, 60},  // of two alike, the left one leads
               {{{43, 200}, {58, 150}, {74, 120}}, 0, 0}};
  for (const auto& test : cases) {
    // The first row takes the part of the glints.
    const TestPlane cut = TestPlane::Generate(kEyeCropWidth, 60, [&](int x, int y) {
      int level = 20;
      for (const auto& [column, peak] : test.stripes) {
        if (std::abs(x - column) <= 2) level = peak;
      }
      return y == 0 ? 255 : level;
    });
    // A missing result turns into a pair of zeros, so the row that expects none goes through the
    // same two comparisons as the others.
    const ScleraPeaks peaks = FindScleraPeaks(cut).value_or(ScleraPeaks{});
    EXPECT_NEAR(peaks.left, test.left, 1);
    EXPECT_NEAR(peaks.right, test.right, 1);
  }
  EXPECT_FALSE(FindScleraPeaks(TestPlane(kEyeCropWidth, 60, 0)));
}

// The brow is as dark as the iris, so darkness alone cannot tell them apart. The bright ridge has
// to give the cut before the iris is measured.
TEST(Eye, CutsAwayTheBrow) {
  // A dark disc on a pale band, under a dark brow with a bright ridge at row 25 between them.
  TestPlane luma = TestPlane::Generate(100, 100, [](int x, int y) {
    if (Square(x - 50) + Square(y - 60) < Square(20) || y < 15) return 30;
    // Brightness falls off from row 25 and from columns 23 and 77, which lie on either side of the
    // disc like the whites of an eye. At (23, 25) the level is 200, at (50, 25) it is 173. Halving
    // in integers makes rows 24 to 26 equally bright.
    return 200 - std::abs(y - 25) / 2 - std::abs(std::abs(x - 50) - 27);
  });
  test::TestHeap heap;
  FbEyeRecord eye;
  ASSERT_EQ(FbAnalyzeFaceJob(&heap, ChannelOf(luma), {0, 0, 100, 100}, 0, &eye), kFbOk);
  // The top is the first of the equally bright rows, 24, and the region ends with row 98.
  EXPECT_EQ(eye.region, (FbRect{0, 24, 100, 75}));
  EXPECT_LE(Distance(eye.iris_centre, {50, 60}), 1);
  EXPECT_NEAR(eye.iris_radius, 20, 1);

  // These twenty rows hold the brow and a little of the band but nothing of the disc, which begins
  // below row 40. An eye that is not found is told apart from an empty rectangle, which is a bad
  // argument.
  EXPECT_EQ(FbAnalyzeFaceJob(&heap, ChannelOf(luma), {0, 0, 100, 20}, 0, &eye), kFbNothingDone);
  EXPECT_EQ(FbAnalyzeFaceJob(&heap, ChannelOf(luma), {0, 0, 0, 20}, 0, &eye), kFbBadArgument);
}

// For two radii of 10 the distance may run from 70 to 139, so 3.5 times their sum still counts and
// 7 times no longer does. The pair of 10 and 20 stands at five times its sum, just as 10 and 14
// do, so it is the unlike radii that refuse it. Radii of zero never match.
TEST(EyePair, NeedsLikeIrisesAtALikelyDistance) {
  const struct {
    int first, second, distance;
    bool match;
  } cases[] = {{10, 14, 120, true}, {10, 20, 150, false}, {10, 10, 70, true}, {10, 10, 69, false},
               {10, 10, 139, true}, {10, 10, 140, false}, {0, 0, 100, false}};
  for (const auto [first, second, distance, match] : cases) {
    EXPECT_EQ(
        IrisesMatch({.iris_radius = first}, {.iris_centre = {distance, 0}, .iris_radius = second}),
        match)
        << first << " " << second << " " << distance;
  }
}

// The first eye is the pattern and stays where it was given; only the second one is moved.
TEST(EyePair, RefinementCorrectsASlipOfTheBrighterEyeOnly) {
  DrawnFace drawn({320, 240});
  test::DrawnPicture pixels(kFbFormatNv12, {drawn}, 640, 480);
  const FbImage image = pixels.image();
  PreparedImage picture;
  ASSERT_EQ(picture.FbPrepareImage(nullptr, &image), kFbOk);
  test::TestHeap heap;
  const FbFace face = {.rect = {0, 0, 640, 480}};
  const auto refine = [&](FbPoint second) {
    const EyePair pair = {{{{.iris_centre = {220, 240}, .iris_radius = 20},
                            {.iris_centre = second, .iris_radius = 20}}}};
    RefinedEyePair refined;
    const FbStatus status = RefineEyePair(&heap, picture, face, pair, &refined);
    // An unreliable match is still a finished one: done is set both times, and the status follows
    // reliable alone.
    EXPECT_EQ(status, refined.reliable ? kFbOk : kFbNothingDone);
    EXPECT_TRUE(refined.done);
    // A radius of 20 about (220, 240) gives a square of 20 + 1 + 20 = 41 samples that starts at
    // (200, 220).
    EXPECT_EQ(refined.eyes[0].region, (FbRect{200, 220, 41, 41}));
    return std::pair(refined.reliable, refined.eyes[1].iris_centre);
  };
  // A slip of four columns is put right. In the two calls after this one the given centre comes
  // back unchanged; at 630 the window would reach column 650 of a picture 640 wide.
  EXPECT_EQ(refine({424, 240}), std::pair(true, FbPoint{420, 240}));
  EXPECT_EQ(refine({420, 320}), std::pair(false, FbPoint{420, 320}));  // on the cheek
  EXPECT_EQ(refine({630, 240}), std::pair(false, FbPoint{630, 240}));  // across the border
}

// Where many places mirror the dark eye alike, the first in reading order is taken, on any number
// of threads: here every window that misses the glint on the right of the bright eye is flat.
TEST(EyePair, RefinementTakesTheFirstOfEqualMatches) {
  const test::TestImage pixels(kFbFormatNv12, 640, 480, [](int x, int y) {
    return Ycc{uint8_t(x >= 439 && x <= 441 && y >= 221 && y <= 223 ? 250 : 100), 128, 128};
  });
  const FbImage& image = pixels;
  PreparedImage picture;
  ASSERT_EQ(picture.FbPrepareImage(nullptr, &image), kFbOk);
  const FbFace face = {.rect = {0, 0, 640, 480}};
  const EyePair pair = {{{{.iris_centre = {220, 240}, .iris_radius = 20},
                          {.iris_centre = {424, 240}, .iris_radius = 20}}}};
  // With a single row to a job, equal matches come from different jobs that may finish in any
  // order. The choice between them must go by position and not by which job ends first.
  for (const auto& [threads, most_rows] : {std::pair(1, INT_MAX), {2, 1}, {4, 1}, {3, 2}}) {
    const ScopedJobShape shape(threads, most_rows);
    test::TestHeap heap;
    RefinedEyePair refined;
    ASSERT_EQ(RefineEyePair(&heap, picture, face, pair, &refined), kFbOk);
    // The search starts 20 columns and 20 rows before the given centre, at (404, 220). That window
    // ends at column 424, short of the glint at 439, so it is flat and already as good as a match
    // can get.
    EXPECT_EQ(refined.eyes[1].iris_centre, (FbPoint{404, 220})) << threads << " " << most_rows;
  }
}

// The level must be above 240: 241 passes and 240 does not. A spot of five by two pixels is small
// enough, one of four by three is too large.
TEST(EyeHighlight, IsTheLargestSmallSpotOfNearWhite) {
  const struct {
    FbRect spot;
    int level;
    FbStatus status;
  } cases[] = {
      {{4, 6, 5, 2}, 241, kFbOk}, {{4, 6, 5, 2}, 240, kFbFailed}, {{4, 6, 4, 3}, 255, kFbFailed}};
  for (const auto [spot, level, status] : cases) {
    TestPlane luma(12, 12, 100);
    FillPlane(luma.view().Crop(spot), level);
    // A lone pixel in the corner of the searched square competes with the spot and has to lose. In
    // the last row it does not stand in for the spot that is too large either; the whole search
    // fails.
    luma.At(2, 2) = level;
    test::TestHeap heap;
    FbPoint point = {};
    EXPECT_EQ(FbFindEyeHighlight(&heap, ChannelOf(luma), {2, 2, 10, 10}, &point), status);
    // A failed search leaves the point as it was.
    EXPECT_EQ(point, status == kFbOk ? (FbPoint{7, 7}) : FbPoint{});
  }
}

}  // namespace
}  // namespace vxcam::beauty
