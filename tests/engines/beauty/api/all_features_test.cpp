// The seventeen features together.
#include <thread>

#include "tests/engines/beauty/portrait.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"

namespace vxcam::beauty {
namespace {

using namespace test;

// All bits are set, so each of the seventeen features gets a level.
const FbParams kEverything = ParamsFor(~0u);

Portrait Middling(GT_FMT format = kFbFormatNv21) {
  const DrawnFace face({200, 130}, 100);
  return {face, DrawnPicture(format, {face}, 400, 360)};
}

// Running the features one by one, each on the result of the last, must give the same picture as
// one call with all of them. That holds only if the engine applies them in the order of this list,
// since many work on the same pixels.
TEST(AllFeatures, EachWorksAloneAndTogetherTheyKeepTheirOrder) {
  constexpr FbFeature kOrder[kFbFeatureCount] = {
      kFbEyeRings,    kFbEyeShadow,      kFbLipColor,    kFbLipLiner,      kFbLipSharpening,
      kFbEyeliner,    kFbEyelashes,      kFbEyeCrescent, kFbEyeEnlarging,  kFbTeethWhitening,
      kFbSpotRemoval, kFbEyeEnhancement, kFbRedSpots,    kFbSkinSmoothing, kFbSkinTone,
      kFbCheekColor,  kFbFaceReshaping};
  Portrait portrait = Middling();
  const FbFace record = portrait.face.Record();
  TestBeautifier beautifier;
  FbBeautifier* b = beautifier.object;
  DrawnPicture in_turn = portrait.before;
  const FbImage image = in_turn.image();
  // The analysis is made once, on the untouched picture, and serves all the turns below. Otherwise
  // a later feature would measure a face that earlier ones had already changed.
  ASSERT_EQ(b->ops->analyze_faces(b, &image, &record, 1, nullptr), kFbOk);

  for (const FbFeature feature : kOrder) {
    const FbParams params = ParamsFor(MaskOf(feature));
    EXPECT_EQ(portrait.Retouch(params), kFbOk) << feature;
    EXPECT_FALSE(portrait.after == portrait.before) << feature;
    // A feature run alone must not pull in another one: the other sixteen report that they did not
    // run.
    for (int other = 0; other < kFbFeatureCount; ++other) {
      EXPECT_EQ(portrait.run.features[other], other == feature ? kFbOk : kFbNotRun) << feature;
    }
    ASSERT_EQ(b->ops->set_params(b, &params), kFbOk);
    beautifier.Process(image, {record});
  }
  ASSERT_EQ(portrait.Retouch(kEverything), kFbOk);
  EXPECT_TRUE(portrait.after == in_turn);
}

// Planar and interleaved chroma differ because the eye warp samples them differently.
TEST(AllFeatures, GiveTheSameSamplesInEitherByteOrderAndOnEveryMachine) {
  // The two orders of semi-planar chroma share one checksum, and so do the two packed formats, so
  // the checksum goes by samples and not by bytes. A change in what a feature draws shows up here
  // even if the other tests still pass.
  constexpr std::pair<GT_FMT, uint32_t> kCases[] = {
      {kFbFormatNv21, 1864678031},   {kFbFormatNv12, 1864678031},   {kFbFormatYuv420, 3040672188},
      {kFbFormatYuv422, 3755402146}, {kFbFormatYuv444, 2982860818}, {kFbFormatYuyv, 2849303011},
      {kFbFormatUyvy, 2849303011}};
  for (const auto& [format, checksum] : kCases) {
    Portrait portrait = Middling(format);
    EXPECT_EQ(portrait.Retouch(kEverything), kFbOk);
    EXPECT_EQ(ChecksumOf(portrait.after), checksum) << std::hex << format;
  }
}

TEST(AllFeatures, TwoEnginesAtOnceDoNotDisturbEachOther) {
  // The two differ in format, so the engines take different paths at the same time. The copies are
  // made before either portrait is retouched.
  Portrait alone[] = {Middling(), Portrait::Small(kFbFormatYuyv)};
  Portrait together[] = {alone[0], alone[1]};
  {
    const auto retouch = [&](int i) { together[i].Retouch(kEverything); };
    // The threads join at the end of this block, before the pictures are compared. They are
    // declared after the lambda they use and so end before it does.
    const std::jthread first(retouch, 0), second(retouch, 1);
  }
  for (const int i : {0, 1}) {
    alone[i].Retouch(kEverything);
    EXPECT_TRUE(together[i].after == alone[i].after);
  }
}

// The exact-size planes and heap notice what goes astray.
TEST(AllFeatures, StayInsideThePictureAtEveryBorder) {
  constexpr int kWidth = 238, kHeight = 202;
  constexpr GT_FMT kFormats[] = {kFbFormatNv21, kFbFormatYuyv, kFbFormatYuv422};
  int turn = 0;
  for (const int roll : {0, 90, 180, -35}) {
    // The features are measured about the origin, which gives the shifts that make them touch each
    // border at this roll. The last place goes 15 pixels past the right and bottom borders.
    const FbRect features = DrawnFace({0, 0}, 80, roll).Place({-146, -17, 292, 279});
    const int right = kWidth - 1 - Right(features), bottom = kHeight - 1 - Bottom(features);
    for (const FbPoint place : {FbPoint{-features.x, -features.y},
                                {right, -features.y},
                                {-features.x, bottom},
                                {right, bottom},
                                {right + 15, bottom + 15}}) {
      DrawnFace face(place, 80, roll);
      // There are five places to a roll, and five is no multiple of three, so over the four rolls
      // each place meets all three formats. The turn printed on failure counts from 1.
      DrawnPicture picture(kFormats[turn++ % 3], {face}, kWidth, kHeight);
      const auto run = TestBeautifier(kEverything)
                           .Process(picture.image(), {RecordWithin(face, kWidth, kHeight)});
      ASSERT_GE(run.status, kFbOk) << turn;
      for (int feature = 0; feature < kFbFeatureCount; ++feature) {
        if (feature == kFbEyeEnlarging) continue;  // refuses a lens that leaves the picture
        EXPECT_GE(run.features[feature], kFbOk) << turn << " " << feature;
      }
    }
  }
}

TEST(AllFeatures, RoundingToFaceCoordinatesAndBackKeepsABorderFaceInside) {
  DrawnFace face({1180, 100}, 100);
  FbFace record = face.Record();
  // The rectangle ends exactly at the border: 1083 + 197 = 1280. If the way there and back rounded
  // it up by a single pixel, the face would lie outside and be refused.
  record.rect = {1083, 50, 197, 200};
  DrawnPicture picture(kFbFormatNv21, {face}, 1280, 320);
  EXPECT_EQ(TestBeautifier(kEverything).Process(picture.image(), {record}).features,
            (std::array<FbStatus, kFbFeatureCount>{}));
}

TEST(AllFeatures, SurviveLandmarksAndEyeSquaresThatLieAnywhere) {
  // The fixed seed repeats the same 24 rounds in each run.
  Random random(5);
  const Portrait portrait = Portrait::Small();
  for (int round = 0; round < 24; ++round) {
    DrawnFace face = portrait.face;
    FbFace record = face.Record();
    // The factors are -3 and 3, so the two points move apart, each by up to 135 pixels.
    for (int slot : {15, 21}) face.landmarks[slot].x += (slot - 18) * random.Between(0, 45);
    for (int slot = 32; slot < 68; ++slot) {
      // Odd rounds scatter the points over the lower part of the picture. Even rounds squeeze them
      // into its last three rows, where shapes become almost flat.
      face.landmarks[slot] = {random.Between(0, 399), random.Between(round % 2 ? 130 : 297, 299)};
    }
    for (FbRect& eye : record.eyes) {
      // The greatest width goes through 40, 80, 160 and 320 with the rounds while the height stays
      // at 40 or less, so some eyes are very long. The cut with the picture can make them smaller
      // than 16.
      eye = Intersect({eye.x, eye.y, random.Between(16, 40 << round % 4), random.Between(16, 40)},
                      {0, 0, 400, 300});
    }
    DrawnPicture picture = portrait.before;
    EXPECT_GE(TestBeautifier(kEverything).Process(picture.image(), {record}).status, kFbOk);
  }
}

// Some steps can do without an allocation, but a retouch that did without one is said as done only
// where it made the whole picture.
TEST(AllFeatures, AFailedAllocationNeverLeaksOrSwapsColours) {
  Portrait portrait = Portrait::Small();
  const auto retouch = [&](TestBeautifier& beautifier) {
    portrait.after = portrait.before;
    return beautifier.Process(portrait.after.image(), {portrait.face.Record()}).status;
  };
  TestBeautifier beautifier(kEverything);
  // The blocks that the engine holds before any retouch are the level it must return to after each
  // one, failed or not.
  const int blocks = beautifier.heap.live_blocks();
  ASSERT_EQ(retouch(beautifier), kFbOk);
  const DrawnPicture whole = portrait.after;
  const int allocations = beautifier.heap.allocations() - blocks;
  // The step keeps the number of retouches near fifty at most: with 200 allocations it is 5, which
  // makes 40 rounds.
  for (int nth = 0; nth < allocations; nth += 1 + allocations / 50) {
    beautifier.heap.FailAllocation(nth);
    const FbStatus status = retouch(beautifier);
    EXPECT_TRUE(status == kFbNoMemory || status == kFbOk) << nth;
    if (status == kFbOk) {
      EXPECT_TRUE(portrait.after == whole) << nth;
    }
    EXPECT_EQ(beautifier.heap.live_blocks(), blocks) << nth;
    // This corner is plain background. A picture left with Cb and Cr exchanged after an early
    // return would show here.
    EXPECT_NEAR(Mean(portrait.after.Cb({0, 0, 40, 40})), DrawnFace::kBackground.cb, 2) << nth;
  }
}

// Work whose thread cannot start runs on the caller, so the picture is the same.
TEST(AllFeatures, AThreadThatCannotStartChangesNothing) {
  Portrait portrait = Portrait::Small();
  const auto retouch = [&] {
    portrait.after = portrait.before;
    // A new engine for each retouch has to start its threads again, so there is a start to fail.
    TestBeautifier beautifier(kEverything);
    return beautifier.Process(portrait.after.image(), {portrait.face.Record()}).status;
  };
  ASSERT_EQ(retouch(), kFbOk);
  const DrawnPicture expected = portrait.after;
  int failed = 0;
  // Each round fails a later thread start, until one round ends without its fault being struck.
  // The count goes up after that round too, so it would be 1 if no thread were ever started.
  for (bool struck = true; struck; ++failed) {
    const ScopedFault fault(Fault::kThreadStart, failed);
    EXPECT_EQ(retouch(), kFbOk) << failed;
    EXPECT_TRUE(portrait.after == expected) << failed;
    struck = fault.struck();
  }
  EXPECT_GT(failed, 1);  // the retouch starts threads at all
}

}  // namespace
}  // namespace vxcam::beauty
