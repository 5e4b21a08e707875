// The stages for eyes and mouth, driven through the beautifier on drawn faces.
#include <set>

#include "engines/beauty/geometry/face_records.h"
#include "tests/engines/beauty/portrait.h"

namespace vxcam::beauty {
namespace {

using namespace test;

constexpr FeatureMask kFollowLandmarks =
    MaskOf(kFbEyelashes, kFbEyeShadow, kFbLipColor, kFbEyeliner, kFbLipLiner, kFbLipSharpening);
// The chroma check works both ways: these features must leave it untouched, and those not listed
// must change it.
constexpr FeatureMask kLumaOnly =
    MaskOf(kFbEyeRings, kFbEyelashes, kFbEyeliner, kFbLipSharpening, kFbEyeCrescent);
constexpr FeatureMask kOnlyLighten = MaskOf(kFbEyeRings, kFbEyeCrescent);

constexpr FbRect kEyes = {-210, -85, 420, 140};
constexpr FbRect kMouth = {-131, 163, 262, 121};  // the lips, a fifth more, and 8

// The face is symmetrical about x = 0, so the new left edge is the old right edge negated: x = 110
// with width 6 becomes -116.
constexpr FbRect Mirrored(FbRect part) { return {-Right(part), part.y, part.width, part.height}; }

// What a feature does to a part of the face and to its mirror image, and what it spares.
constexpr struct Effect {
  // One row per feature: the component and part to measure, the least change of its mean, a part
  // that must stay nearly the same, and the bounds of all changes. All of it is in face units, so
  // a row holds for any size or roll.
  FbFeature feature;
  ComponentOfPicture component;
  FbRect part;
  int least_rise;  // or, negative, the least fall
  FbRect spared;
  FbRect reach;
} kEffects[] = {
    {kFbEyeRings, kY, {110, -4, 6, 8}, 15, {96, -3, 6, 6}, {-122, -22, 244, 44}},
    {kFbEyeShadow, kCb, {90, -32, 30, 10}, 20, {90, -6, 20, 12}, kEyes},
    {kFbEyeliner, kY, {124, -16, 8, 3}, -30, {90, -6, 20, 30}, kEyes},
    {kFbEyelashes, kY, {90, -28, 30, 6}, -20, {90, -6, 20, 12}, kEyes},
    {kFbEyeCrescent, kY, {85, 52, 30, 14}, 8, {28, 88, 10, 10}, {-180, 20, 360, 85}},
    {kFbEyeEnhancement, kY, {124, -4, 8, 8}, 15, {-20, -20, 40, 40}, {-180, -80, 360, 160}},
    {kFbLipColor, kCr, DrawnFace::kLowerLip, 20, {-30, 217, 60, 6}, kMouth},
    {kFbLipLiner, kCr, {-10, 254, 20, 4}, 15, {-30, 204, 60, 40}, kMouth},
    {kFbTeethWhitening, kCb, DrawnFace::kTeeth, 7, {-10, 254, 20, 4}, kMouth}};

void ExpectEffect(Portrait& portrait, const Effect& effect) {
  SCOPED_TRACE(testing::Message() << "feature " << effect.feature);
  // A failure here leaves this function only; the caller goes on with the next feature.
  ASSERT_EQ(portrait.Retouch(ParamsFor(MaskOf(effect.feature))), kFbOk);
  for (const FbRect part : {effect.part, Mirrored(effect.part)}) {
    const double rise = portrait.Rise(effect.component, part);
    // Dividing by the signed limit lets one comparison serve both directions. A fall of 45 against
    // -30 gives 1.5 and passes, while a rise against a negative limit gives a negative ratio and
    // fails.
    EXPECT_GE(rise / effect.least_rise, 1) << rise;
  }
  EXPECT_NEAR(portrait.Rise(effect.component, effect.spared), 0, 2);
  EXPECT_TRUE(portrait.ChangedOnlyWithin(effect.reach));
  EXPECT_EQ(portrait.KeptItsChroma(), bool(kLumaOnly & MaskOf(effect.feature)));
  if (!(kOnlyLighten & MaskOf(effect.feature))) return;
  const TestPlane before = portrait.before.Y(), after = portrait.after.Y();
  // Compares sample by sample over the whole picture: no luma value may end up darker than it was.
  EXPECT_TRUE(std::equal(before.data(), before.data() + before.width() * before.height(),
                         after.data(), std::less_equal()));
}

TEST(Makeup, EachFeatureLandsOnItsPartOfTheFaceWhicheverWayItLies) {
  for (const int roll : {0, 90, -90, 180}) {
    SCOPED_TRACE(testing::Message() << "roll " << roll);
    const DrawnFace face({320, 320}, 200, roll);
    // A square picture with the face at its centre treats each roll alike.
    Portrait portrait = {face, DrawnPicture(kFbFormatNv21, {face}, 640, 640)};
    for (const Effect& effect : kEffects) ExpectEffect(portrait, effect);
  }
}

TEST(Makeup, ReachesAFaceOnItsSideInALargePhotograph) {
  const DrawnFace face({3200, 2300}, 400, 90);
  Portrait portrait = {face, DrawnPicture(kFbFormatNv21, {face}, 4000, 3000)};
  constexpr FeatureMask kOnReducedMasks =
      MaskOf(kFbEyeShadow, kFbLipColor, kFbEyeEnhancement, kFbTeethWhitening);
  ASSERT_EQ(portrait.Retouch(ParamsFor(kOnReducedMasks)), kFbOk);
  for (const Effect& effect : kEffects) {
    if (!(kOnReducedMasks & MaskOf(effect.feature))) continue;
    // The rise can be compared directly, since the four features chosen here all have positive
    // limits.
    EXPECT_GE(portrait.Rise(effect.component, effect.part), effect.least_rise) << effect.feature;
  }
  // The cheek belongs to none of these features, so its mean must not move at all.
  EXPECT_EQ(portrait.Rise(kCr, DrawnFace::kCheek), 0);
  // Ties down the exact output. Any change to the arithmetic of these features, or to the drawing
  // of the face, needs a new number here, so make sure that the change is meant.
  EXPECT_EQ(ChecksumOf(portrait.after), 2084026844u);  // the same on every machine
}

TEST(Makeup, EveryStyleLooksDifferent) {
  const struct {
    FbFeature feature;
    int styles;
    void (*choose)(FbParams&, uint8_t);
  } kChoices[] = {
      {kFbEyeRings, 5, [](FbParams& p, uint8_t style) { p.eye_rings.style = style; }},
      {kFbEyeShadow, 4, [](FbParams& p, uint8_t style) { p.eye_shadow.style = style; }},
      {kFbEyeliner, 6, [](FbParams& p, uint8_t style) { p.eyeliner.style = style; }},
      {kFbEyelashes, 6, [](FbParams& p, uint8_t style) { p.eyelashes.upper_style = style; }},
      {kFbEyelashes, 6, [](FbParams& p, uint8_t style) { p.eyelashes.lower_style = style; }}};
  Portrait portrait = Portrait::Small();
  for (const auto& [feature, styles, choose] : kChoices) {
    // Starting with the untouched picture makes a style without any effect fail like a duplicate.
    // Each row has its own set, so looks are compared within one choice only.
    std::set<uint32_t> looks = {ChecksumOf(portrait.before)};
    for (int style = 1; style <= styles; ++style) {
      FbParams params = ParamsFor(MaskOf(feature));
      // Replaces one field and leaves the others at the values of ParamsFor; the lower lashes, for
      // example, vary while the upper ones keep style 2.
      choose(params, style);
      EXPECT_EQ(portrait.Retouch(params), kFbOk);
      EXPECT_TRUE(looks.insert(ChecksumOf(portrait.after)).second) << feature << " " << style;
    }
  }
}

TEST(LipColor, SparesTheTeethOfAFaceWhoseRectangleEndsAtTheBorder) {
  Portrait portrait = Portrait::Large();
  FbFace record = portrait.face.Record();
  // The rectangle ends at 202 + 758 = 960, the bottom border of the picture.
  record.rect.y = 202;  // on the way back from face coordinates, both of these round up
  record.rect.height = 758;
  // Calls the beautifier directly because Retouch would pass the face's own record, not the
  // altered one.
  TestBeautifier(ParamsFor(MaskOf(kFbLipColor))).Process(portrait.after.image(), {record});
  EXPECT_GT(portrait.Rise(kCr, DrawnFace::kLowerLip), 20);
  // This is the strip between the lips that the table of effects lists as spared; a rounding slip
  // in the mouth's position would colour it.
  EXPECT_NEAR(portrait.Rise(kCr, {-30, 217, 60, 6}), 0, 2);
}

TEST(LipSharpening, RaisesTheContrastOfLipsLargeEnoughForItsStyle) {
  const DrawnFace face({200, 100}, 120);
  Portrait portrait = {face, DrawnPicture(kFbFormatNv12, {face}, 400, 300)};
  FbParams params = ParamsFor(MaskOf(kFbLipSharpening));
  ASSERT_EQ(portrait.Retouch(params), kFbOk);
  EXPECT_GT(portrait.Roughness(DrawnFace::kLowerLip), 2);
  EXPECT_TRUE(portrait.KeptItsChroma() && portrait.ChangedOnlyWithin(kMouth));

  params.lip_sharpening.style = 1;
  EXPECT_EQ(portrait.Retouch(params), kFbOk);
  // Style 1 succeeds but does nothing to lips of this size. Retouch began from the original again,
  // so nothing of the sharpening above can remain.
  EXPECT_TRUE(portrait.after == portrait.before);
}

TEST(Makeup, SkipsAFaceThatLacksWhatAFeatureNeeds) {
  // These report success even where they find nothing to work on, while the other skipped features
  // report kFbNothingDone.
  constexpr FeatureMask kSucceedAnyway = MaskOf(kFbEyeRings, kFbEyeCrescent, kFbLipSharpening);
  // Lip liner is the one landmark feature that does without the eye rectangles, as the last check
  // of this test shows.
  constexpr FeatureMask kNeedEyeSquares = (kFollowLandmarks & ~MaskOf(kFbLipLiner)) | kOnlyLighten |
                                          MaskOf(kFbEyeEnhancement, kFbTeethWhitening);
  Portrait portrait = Portrait::Small();
  FbFace no_landmarks = portrait.face.Record(), one_eye = no_landmarks;
  no_landmarks.landmark_count = 0;
  one_eye.eyes[1] = {};
  const std::pair<std::vector<FbFace>, FeatureMask> kCases[] = {
      {{no_landmarks}, kFollowLandmarks},
      {{one_eye}, kNeedEyeSquares},
      {{}, kFollowLandmarks | kNeedEyeSquares}};
  for (const auto& [faces, skipped] : kCases) {
    // The picture is not restored between the cases, which is fine only because each of them must
    // leave it unchanged.
    const auto run = TestBeautifier(ParamsFor(skipped)).Process(portrait.after.image(), faces);
    EXPECT_TRUE(portrait.after == portrait.before);
    for (int feature = 0; feature < kFbFeatureCount; ++feature) {
      if (!(skipped & MaskOf(feature))) continue;
      // With no faces at all, even the features that otherwise succeed report that nothing was
      // done.
      const bool succeeds = !faces.empty() && (kSucceedAnyway & MaskOf(feature));
      EXPECT_EQ(run.features[feature], succeeds ? kFbOk : kFbNothingDone) << feature;
    }
  }
  // Comes last because, unlike the cases above, this run is free to draw on the picture.
  EXPECT_EQ(TestBeautifier(ParamsFor(MaskOf(kFbLipLiner)))
                .Process(portrait.after.image(), {one_eye})
                .status,
            kFbOk);
}

TEST(EyeRings, AreCutOrLeftOutWhereAnEarlierAnalysisPutsThemOverTheBorder) {
  Portrait portrait = Portrait::Small();
  TestBeautifier beautifier(ParamsFor(MaskOf(kFbEyeRings)));
  const FbImage image = portrait.after.image();
  FbFace record = portrait.face.Record();
  // Analyses the face where it really lies. The loop then passes records that have moved, so the
  // earlier findings no longer fit their rectangles.
  ASSERT_EQ(beautifier.object->ops->analyze_faces(beautifier.object, &image, &record, 1, nullptr),
            kFbOk);
  for (int height = 25; height < 45; ++height) {  // the irises lie 35 rows down
    // Each rectangle ends at the bottom border, row 300. At height 25 it starts at row 275 and
    // irises 35 rows down would be at 310, outside; at height 44 they are at 291, inside but close
    // enough to be cut.
    record.rect.y = record.eyes[0].y = record.eyes[1].y = 300 - height;
    record.rect.height = record.eyes[0].height = record.eyes[1].height = height;
    EXPECT_EQ(beautifier.Process(image, {record}).status, kFbOk) << height;
  }
  // All the rounds drew on the same picture, so this bounds their changes together: none may begin
  // above row 281.
  EXPECT_GT(portrait.after.ChangesFrom(portrait.before).y, 280);
}

TEST(EyeEnhancement, SharpensAlikeAtOddAndEvenPositions) {
  Portrait portrait = Portrait::Small();
  DrawnPicture pictures[] = {portrait.before, portrait.before};
  for (const int odd : {0, 1}) {
    FbFace record = portrait.face.Record();
    // The second round moves the square by one pixel both ways, off the grid of shared chroma; the
    // result must be identical.
    record.eyes[0] = {148 + odd, 104 + odd, 32, 32};
    TestBeautifier(ParamsFor(MaskOf(kFbEyeEnhancement))).Process(pictures[odd].image(), {record});
  }
  // The second condition rules out two pictures that match merely because neither was sharpened.
  EXPECT_TRUE(pictures[0] == pictures[1] && pictures[0] != portrait.before);
}

TEST(EyeCrescent, FollowsTheRectanglesOfAReducedCopy) {
  Portrait portrait = Portrait::Large();
  const FbParams params = ParamsFor(MaskOf(kFbEyeCrescent));
  ASSERT_EQ(portrait.Retouch(params), kFbOk);
  const FbImage half = {.width = 640, .height = 480};
  DrawnPicture picture = portrait.before;
  TestBeautifier(params).Process(picture.image(),
                                 {FbCopyScaledFace(portrait.face.Record(), {512, 512})}, &half);
  // The match must be exact, so halving and restoring the rectangles may not shift the effect by
  // even one pixel.
  EXPECT_TRUE(picture == portrait.after);
}

TEST(Makeup, ALaterFaceDoesNotHideALackOfMemory) {
  DrawnFace faces[] = {DrawnFace({100, 80}, 70), DrawnFace({280, 80}, 70)};
  const std::vector<FbFace> records = {faces[0].Record(1), faces[1].Record(2)};
  const DrawnPicture before(kFbFormatNv12, {faces[0], faces[1]}, 380, 200);
  for (int feature = 0; feature < kFbFeatureCount; ++feature) {
    constexpr FeatureMask kOthers = MaskOf(kFbEyeEnhancement, kFbTeethWhitening);
    if (!((kFollowLandmarks | kOnlyLighten | kOthers) & MaskOf(feature))) continue;
    TestBeautifier beautifier(ParamsFor(MaskOf(feature)));
    DrawnPicture picture = before;
    const FbImage image = picture.image();
    // Analysis runs before any failure is set, so the allocations counted below are those of
    // processing alone.
    beautifier.object->ops->analyze_faces(beautifier.object, &image, records.data(), 2, nullptr);
    for (int nth = 0;; ++nth) {
      // A failed round may have finished one face, so the picture is restored each time. The
      // beautifier itself is kept, and must go on working after every failure.
      picture = before;
      beautifier.heap.FailAllocation(nth);
      const FbStatus status = beautifier.Process(picture.image(), records).status;
      // A failure on the first face has to reach the final status even if the second face then
      // succeeds.
      ASSERT_EQ(status, beautifier.heap.has_failed() ? kFbNoMemory : kFbOk)
          << feature << " " << nth;
      if (status == kFbOk) break;
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
