/*
 * Pins exact results for geometry derived from a face: clipped rectangles, a mouth placed from two
 * eyes, a face box grown or marked in a mask, filled regions and rescaled records. The inputs are
 * small literal boxes and the results are compared as integers, so a change in rounding or in how
 * odd sizes become even shows up at once. The tests share only EyeAt, and a case that fills a mask
 * starts from a fresh one.
 */
#include "engines/beauty/geometry/face_regions.h"

#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/region_fill.h"
#include "tests/support/test_heap.h"
#include "tests/support/test_plane.h"

namespace vxcam::beauty {
namespace {

using test::TestPlane;

// The odd side of 21 puts the box's centre exactly on (x, y).
FbRect EyeAt(int x, int y) { return {x - 10, y - 10, 21, 21}; }

TEST(FaceRegions, OffsetClipKeepsTheSizeAtTheTopLeft) {
  // Past the left edge the box slides back to 0 and stays 10 wide, while the odd y of 5 drops to
  // 4. Past the right edge the width is cut instead.
  EXPECT_EQ(FbOffsetClipRect({-3, 5, 10, 10}, {}, 100, 100), (FbRect{0, 4, 10, 10}));
  EXPECT_EQ(FbOffsetClipRect({95, 0, 10, 10}, {}, 100, 100), (FbRect{94, 0, 4, 10}));
  // The offsets move the top, left, bottom and right edges in that order: left 10 - 3 = 7 and
  // right 20 + 2 = 22 give a width of 15. Gray may keep odd numbers.
  EXPECT_EQ(FbOffsetClipRectForFormat({10, 10, 10, 10}, {1, -3, 4, 2}, 100, 100, kFbFormatGray),
            (FbRect{7, 11, 15, 13}));
  EXPECT_TRUE(FbRectInsideRect({2, 2, 8, 8}, {2, 0, 8, 10}));
  EXPECT_FALSE(FbRectInsideRect({2, 2, 8, 9}, {2, 0, 8, 10}));
}

// Eyes 100 apart put the mouth 112 from their midpoint, on the side the angle names: (350, 300)
// becomes (350, 412) at 0 degrees and (250, 300) becomes (250, 188) at 180.
TEST(FaceRegions, MouthLiesOnTheChinSide) {
  constexpr FbRect kFace = {0, 0, 9, 9};
  const struct {
    FbPoint second_eye;
    int angle;
    FbPoint mouth;
  } kCases[] = {{{400, 300}, 0, {350, 412}},    {{300, 400}, 90, {188, 350}},
                {{200, 300}, 180, {250, 188}},  {{300, 200}, -90, {412, 250}},
                {{220, 240}, -143, {327, 181}}, {{300, 200}, 270, {412, 250}}};
  for (const auto& [eye, angle, centre] : kCases) {
    const auto mouth = FbMouthFromEyes(kFace, EyeAt(300, 300), EyeAt(eye.x, eye.y), angle);
    EXPECT_EQ(mouth->centre, centre) << angle;
    EXPECT_EQ(std::pair(mouth->width, mouth->height), std::pair(110, 70));
  }
  EXPECT_FALSE(FbMouthFromEyes(kFace, EyeAt(300, 300), {}, 0));
  EXPECT_EQ(FbMouthRectFromEyes(999, 999, EyeAt(100, 100), EyeAt(200, 100), 0),
            (FbRect{95, 181, 110, 60}));
  // A quarter turn swaps the sides. From row 95 only 105 of the 110 rows fit above 200, and an
  // even 104 are kept.
  EXPECT_EQ(FbMouthRectFromEyes(999, 200, EyeAt(200, 100), EyeAt(200, 200), 90),
            (FbRect{59, 95, 60, 104}));
}

TEST(FaceRegions, FaceGrowsAlongItsAxis) {
  FbFace face = {.rect = {100, 100, 80, 80}};
  for (int roll : {0, -1, 720}) {
    face.roll = roll;
    EXPECT_EQ(FbGrowFaceRectByAngle(face, 1000, 1000), (FbRect{106, 86, 68, 108}));
  }
  face.roll = 86;
  EXPECT_EQ(FbGrowFaceRectByAngleTight(face, 1000, 1000), (FbRect{88, 108, 104, 64}));
}

// The last face starts at column 60 of a mask 50 wide, so the returned width is 50 - 60 = -10 and
// no pixel may be written.
TEST(FaceRegions, MarkFillsWhatItReturns) {
  const std::pair<FbFace, FbRect> kCases[] = {
      {{.rect = {20, 20, 16, 16}, .yaw = -45}, {18, 16, 16, 24}},
      {{.rect = {20, 20, 16, 16}, .roll = 90, .yaw = 90}, {16, 22, 24, 16}},
      {{.rect = {40, 20, 11, 11}}, {36, 15, 12, 21}},
      {{.rect = {60, 20, 16, 16}}, {60, 16, -10, 24}}};
  for (const auto& [face, expected] : kCases) {
    TestPlane mask(50, 50);
    EXPECT_EQ(FbMarkFaceRect(kFbFormatYuyv, face, 9, mask), expected);
    EXPECT_EQ(std::count(mask.data(), mask.data() + 2500, 9),
              std::max(expected.width * expected.height, 0));
  }
}

TEST(FaceRegions, OnlyCandidatesOwnPixelsAreFilled) {
  test::TestHeap heap;
  const auto labelled = TestPlane::FromRows({{1, 0, 0, 1, 0}, {0, 0, 0, 1, 1}});
  RegionList regions;
  TestPlane mask(5, 2, 5);
  EXPECT_EQ(FbFillRegionLabels(mask, regions, 7), 0);
  ASSERT_EQ(FbLabelRegions(&heap, labelled, &regions, 1), kFbOk);
  regions[0].candidate = false;
  // The pixel at column 4 of the top row lies within the second region's bounding box but carries
  // no label, so it must stay 5.
  EXPECT_EQ(FbFillRegionLabels(mask, regions, 7), 1);
  EXPECT_EQ(mask, TestPlane::FromRows({{5, 5, 5, 7, 5}, {5, 5, 5, 7, 7}}));
}

TEST(FaceRecords, FollowTheFace) {
  const FbFaceBoxRecord box = {
      -15, 16, 20, 20, {50, 50}, {{{50, 30}, {70, 50}, {50, 70}, {30, 50}}}, true};
  EXPECT_TRUE(IsInside({59, 40}, box));
  // On the border of this diamond the distances across and down from the centre add up to 20. (59,
  // 40) gives 19 and is inside; these points give 20 and are not.
  for (FbPoint edge : {FbPoint{60, 40}, {60, 60}, {40, 60}, {40, 40}})
    EXPECT_FALSE(IsInside(edge, box));

  const FbFaceBoxRecord scaled = FbScaleFaceGeometry(box, {100, 200, 30, 40});
  EXPECT_EQ(std::tuple(scaled.left_offset, scaled.right_offset, scaled.done),
            std::tuple(-23, 32, true));
  EXPECT_EQ(scaled.corners,
            (std::array<FbPoint, 4>{{{115, 180}, {145, 220}, {115, 260}, {85, 220}}}));
  EXPECT_EQ(FbScaleFaceGeometry({}, {0, 0, 8, 8}).corners[0], (FbPoint{4, 4}));

  // Going from width 40 to 20 halves the box, and 2.5 rounds up to 3. A stored width of 0 has no
  // ratio, so the next case expects an empty box.
  EXPECT_EQ(FbScaleFacePoints({{{{}, {10, 20, 5, 8}}}, 40}, 20).boxes[1], (FbRect{5, 10, 3, 4}));
  EXPECT_EQ(FbScaleFacePoints({{{{10, 20, 5, 8}}}, 0}, 20).boxes[0], FbRect{});
  EXPECT_EQ(FbCopyScaledFace({.mouth = {2, 2, 4, 4}}, {2048, 512}).mouth, (FbRect{4, 1, 8, 2}));
}

}  // namespace
}  // namespace vxcam::beauty
