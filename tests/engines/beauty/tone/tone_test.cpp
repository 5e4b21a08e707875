/*
 * Checks tone correction from its tables up to whole pictures. Flat RGB pictures give colour gains
 * with known values, and a level table is probed around its two end points. A drawn face in three
 * YUV layouts then goes through ApplyTone once for colour and once for light, and both outcomes
 * are compared with the same untouched picture. RateTone is last asked about face records that it
 * has to turn down.
 */
#include "engines/beauty/tone/tone.h"

#include <numeric>

#include "engines/beauty/tone/color_gains.h"
#include "tests/support/drawn_face.h"
#include "tests/support/measure.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

// The returned image points into the plane's own bytes, so the plane has to outlive it. A row of
// 30 bytes makes 10 pixels.
FbImage RgbImage(test::TestPlane& bytes) {
  return {kFbFormatRgb, bytes.width() / 3, bytes.height(), {{bytes.width(), bytes.data()}}};
}

TEST(ColorGains, GrayIsPulledTowardSkinAndBlackIsLeftAlone) {
  test::TestPlane gray(30, 10, 100), black(30, 10, 0);
  const ColorGains first_pass = FbBuildToneLuts(FbAnalyzeRgbTone(RgbImage(gray)));
  const int expected[3][6] = {{1024, 1139, 1311, 1103, 1024, 1024},
                              {1024, 1024, 922, 1024, 1024, 1024},
                              {1024, 843, 881, 1012, 1024, 1024}};
  for (int c = 0; c < 3; ++c) {
    // Samples one level in each of six bands: 21, 64, 107, 150, 193 and 235, where the last would
    // be 236 without the cap.
    for (int band = 0; band < 6; ++band)
      EXPECT_EQ(first_pass[c][std::min(21 + 43 * band, 235)], expected[c][band]);
  }
  const FbGainTable red = FbComputeToneCurves(RgbImage(gray))[0];
  EXPECT_EQ(std::tuple(red[0], red[230], red[255]), std::tuple(1024, 1024, 1024));
  EXPECT_GT(red[100], 1200);
  // A gain of 1024 leaves a level as it is, so black must yield that value in all 256 entries.
  EXPECT_EQ(std::ranges::count(FbComputeToneCurves(RgbImage(black))[0], 1024), 256);
}

TEST(LevelLutPair, StretchesBetweenItsPoints) {
  ByteTable identity;
  std::iota(identity.begin(), identity.end(), 0);
  const struct {
    int dark, white;
    bool in_gamma;
    // With distinct points the rows agree with (level - dark + 1) * 255 / (white - dark), rounded:
    // level 16 between 16 and 235 gives 1.16, hence 1. Equal points leave no range to divide by
    // and make a step, 0 below the point and 255 from it on.
    int level, expected;
  } cases[] = {{0, 255, false, 9, 10},     {16, 235, false, 15, 0},  {16, 235, false, 16, 1},
               {16, 235, false, 234, 255}, {100, 100, false, 99, 0}, {100, 100, false, 100, 255},
               {64, 128, true, 64, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(FbLevelLutPair(identity, c.dark, c.white, c.in_gamma)[c.level], c.expected);
}

TEST(ApplyTone, APaleFaceWarmsAtItsLumaAndTheFaceGainsMostLight) {
  for (GT_FMT format : {kFbFormatNv12, kFbFormatUyvy, kFbFormatYuv444}) {
    test::TestHeap heap;
    test::DrawnFace drawn({200, 120}, 80);
    const FbFace face = drawn.Record();
    test::DrawnPicture dim(format, {drawn}, 1000, 330);
    const auto [luma, cb, cr] = YccView::Of(dim.image());
    for (int y = 0; y < luma.height; ++y) {
      for (int x = 0; x < luma.width; ++x) {
        // Halving the luma makes the face dim, while the strip from column 900 gets a flat 75 that
        // the wall rectangle later measures.
        luma.At(x, y) = x >= 900 ? 75 : luma.At(x, y) / 2;
        // Neutral chroma everywhere means that a later shift in Cr comes from ApplyTone. Pixels
        // that share a chroma sample write the same value to it again.
        cb.AtPixel(x, y) = cr.AtPixel(x, y) = 128;
      }
    }
    const FbRect cheek = drawn.Place(test::DrawnFace::kCheek), wall = {920, 0, 80, 330};

    // Both runs start from copies, so dim stays the common reference.
    test::DrawnPicture coloured = dim, lifted = dim;
    // Strengths 0 and 255 shift the colour alone: the cheek's luma may move by 2 at most while its
    // Cr passes 131. The swapped pair further down lifts the light instead.
    ASSERT_EQ(ApplyTone(&heap, coloured.image(), {&face, 1}, 0, 255), kFbOk);
    EXPECT_NEAR(test::Mean(coloured.Y(cheek)), test::Mean(dim.Y(cheek)), 2);
    EXPECT_GT(test::Mean(coloured.Cr(cheek)), 131);
    ASSERT_EQ(ApplyTone(&heap, lifted.image(), {&face, 1}, 255, 0), kFbOk);
    EXPECT_GT(test::Mean(lifted.Y(cheek)), test::Mean(lifted.Y(wall)) + 5);
    EXPECT_GT(test::Mean(lifted.Y(wall)), 85);

    // A face record of zeros is nothing to do, whereas a rectangle 8 wide and 200 high is a bad
    // argument.
    const FbFace empty = {}, thin = {.rect = {0, 0, 8, 200}};
    ToneRating rating;
    EXPECT_EQ(RateTone(&heap, dim.image(), {&empty, 1}, &rating), kFbNothingDone);
    EXPECT_EQ(RateTone(&heap, dim.image(), {&thin, 1}, &rating), kFbBadArgument);
  }
}

}  // namespace
}  // namespace vxcam::beauty
