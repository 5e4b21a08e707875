// The classifier's stages on worked values.
#include <cmath>

#include "engines/face/age_gender/decision.h"
#include "engines/face/age_gender/pupils.h"
#include "tests/support/test_plane.h"

namespace vxcam::face::age_gender {
namespace {

using test::TestPlane;

// Draws two pupils for a face turned by quarter turns, gives eye positions a few pixels off, and
// expects RefineEyes to move them exactly onto the pupils.
TEST(Pupils, AreFoundThroughAGlintAnyWayUp) {
  for (const FbPoint right : {FbPoint{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
    // Turns face coordinates into picture coordinates about (100, 100). With right = (0, 1), a
    // step across goes down the picture and a step down the face goes left.
    const auto at = [&](int across, int down) {
      return FbPoint{100 + across * right.x - down * right.y,
                     100 + across * right.y + down * right.x};
    };
    const FbPoint pupils[] = {at(-40, 0), at(40, 0)};
    TestPlane picture = TestPlane::Generate(200, 200, [&](int x, int y) {
      const auto distance = [&](FbPoint p) { return std::hypot(x - p.x, y - p.y); };
      const double nearest = std::min(distance(pupils[0]), distance(pupils[1]));
      // Brightness climbs by 20 a pixel from the centre up to 180, while the centre itself is a
      // white glint. Taking the darkest pixel alone would therefore miss the pupil.
      return nearest == 0 ? 255 : int(std::min(20 * nearest, 180.0));
    });
    FaFaceInput face = {.rect = {0, 0, 180, 180}, .eyes = {at(-43, -2), at(42, -3)}};
    // The positions are corrected in place, here by 3 across and 2 down for the first eye.
    ASSERT_TRUE(RefineEyes(picture, face));
    EXPECT_EQ(face.eyes[0], pupils[0]) << right.x << right.y;
    EXPECT_EQ(face.eyes[1], pupils[1]) << right.x << right.y;
  }
}

// Since brightness encodes position along the face, reading the patch shows where the sampler put
// each point, whatever the size and roll.
TEST(FacePatch, PutsTheEyesInTheSamePlaceAtAnySizeAndRoll) {
  // With reduction factors of 1, 2, 3 and 4, and the largest reduced square.
  for (const FbPoint half : {FbPoint{12, 0}, {20, -20}, {-10, 38}, {-55, 0}, {41, 41}}) {
    const double distance = 2 * std::hypot(half.x, half.y);
    for (const bool down : {false, true}) {
      // A ramp along one axis of the face: 4 levels to a patch pixel, 128 between the eyes.
      const TestPlane ramp = TestPlane::Generate(600, 600, [&](int x, int y) {
        // The product with half is the offset along the chosen axis times half the eye distance.
        // Doubling it and dividing by the distance twice gives the offset in eye distances, each
        // 14.545 patch pixels long.
        const double along = down ? (y - 300) * half.x - (x - 300) * half.y
                                  : (x - 300) * half.x + (y - 300) * half.y;
        return int(std::clamp(128.5 + 4 * 14.545 * 2 * along / distance / distance, 0.0, 255.0));
      });
      const auto patch =
          SamplePatch(ramp, {300 - half.x, 300 - half.y}, {300 + half.x, 300 + half.y});
      ASSERT_TRUE(patch);
      // The diagonal serves both axes. The midpoint between the eyes belongs at column 16 and row
      // 8.73, so i = 16 should read 128 across and about 157 down; the tolerance of 4 levels is
      // one patch pixel.
      for (const int i : {2, 16, 29})
        EXPECT_NEAR(View(*patch).At(i, i), 128 + 4 * (i - (down ? 8.73 : 16)), 4) << half.x;
    }
  }
}

TEST(Orientation, SortsGradientsBySlope) {
  const struct {
    int dx, dy, label, magnitude;
  } cases[] = {{0, -10, 0, 10}, {10, -28, 0, 33}, {10, -27, 1, 32}, {-10, 7, 2, 13},
               {10, -2, 3, 11}, {-10, 0, 4, 10},  {10, 2, 5, 11},   {-9, -9, 6, 13},
               {10, 12, 7, 17}, {0, 0, 8, 0}};
  for (const auto& c : cases) {
    // The centre's neighbours differ by dx across and dy down. The magnitude is the larger
    // difference plus half the smaller, rounded down: 10 and -28 give 28 + 5 = 33. A pixel without
    // gradient gets label 8.
    const uint8_t pixels[9] = {0, 100, 0, 100, 0, uint8_t(100 + c.dx), 0, uint8_t(100 + c.dy), 0};
    const OrientationMap map = FaGradientOrientation({pixels, 3, 3});
    EXPECT_EQ(map.labels[4], c.label) << c.dx << ", " << c.dy;
    EXPECT_EQ(map.magnitudes[4], c.magnitude) << c.dx << ", " << c.dy;
    EXPECT_EQ(map.magnitudes[0], 150);  // against the black outside
  }
}

TEST(RectFeatures, ScoreTheShareOfOneOrientationHoweverStrong) {
  // Offset 33 in a map 32 wide is the point (1, 1). The two thresholds lie just below and exactly
  // at the share reached further down.
  OrientationMap map = {.side = 32};
  const RectFeature table[] = {{33, 20, 20, 6, 0, 49151, 1000, -32},
                               {33, 20, 20, 6, 0, 49152, 7, 0}};
  EXPECT_EQ(FaRectFeatureScore(map, table), 0);
  // 382 is the strongest possible magnitude, 255 + 127. Over 400 pixels, the sum times 65536 no
  // longer fits in 32 bits.
  std::ranges::fill(map.magnitudes, 382);
  std::fill_n(map.labels, 16 * 32, 6);  // three quarters of the rectangle
  // Rows 1 to 15 of the rectangle's 20 carry the label, a share of 49152 in 65536. That exceeds
  // the first threshold, so the first feature counts; it merely equals the second, which adds
  // nothing.
  EXPECT_EQ(FaRectFeatureScore(map, table), 1000 - 49152);
}

TEST(RectFeatures, OfTheTrainedModelLieInsideTheirMaps) {
  for (int i = 0; const RectFeature& f : kTrainedModel) {
    // Features before TableStart(1, 0) belong to the map of side 32 and the rest to that of side
    // 16. An offset splits into column and row by that side.
    const int side = i++ < TableStart(1, 0) ? 32 : 16;
    EXPECT_TRUE(f.width >= 4 && f.height >= 4 && f.label < kLabelCount &&
                FbRectInside({f.offset % side, f.offset / side, f.width, f.height}, side, side))
        << i;
  }
}

TEST(Decision, TakesTheBestAgeAndThatAgesGender) {
  constexpr int kTenth = 6554;
  const struct {
    Scores tenths;
    Finding age, gender;
  } cases[] = {{{3, 1, -9, 4, -7}, {kFaAdult, 20}, {kFaFemale, 40}},
               {{-1, -1, -1, 0, 5}, {kFaAdult, 0}, {kFaMale, 0}},
               {{-9, 8, 8, 4, -30}, {kFaChild, 0}, {kFaMale, 100}},
               {{-9, 2, 30, 4, 4}, {kFaInfant, 100}, {kFaUndecided, 20}},
               {{1, 2, 3, 4, 4}, {}, {}},
               {{-3, -2, -1, 4, 4}, {}, {}},
               {{5, 0, -1, 1, 1}, {kFaAdult, 55}, {kFaFemale, 10}}};
  for (auto c : cases) {
    for (int32_t& score : c.tenths) score *= kTenth;
    // The verdict starts with other findings, so rows that expect an empty one show that Decide
    // clears what was there.
    Verdict verdict = {{kFaChild, 55}, {kFaMale, 66}};
    Decide(c.tenths, 0, verdict);
    EXPECT_EQ(verdict.age, c.age) << c.tenths[0];
    EXPECT_EQ(verdict.gender, c.gender) << c.tenths[0];
  }
}

TEST(ScoreHistory, AveragesTheLastTenWithoutTheirExtremes) {
  ScoreHistory history;
  // The first of the eleven calls has dropped out, leaving 80 to 800. Without those two extremes
  // the mean of 160 to 720 is 440. In the third column the trimming removes the lone 9999.
  for (int call = 0; call < 11; ++call) history.Add({call * 80, 80, call == 5 ? 9999 : -8});
  EXPECT_EQ(history.TrimmedMeans(), (Scores{440, 90, -8}));
}

}  // namespace
}  // namespace vxcam::face::age_gender
