// Worked values of the tracker's stages, on faces that are set up by hand.
#include "engines/face/detector/colour_model.h"
#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/prepare.h"
#include "engines/face/detector/video/colour_fit.h"
#include "engines/face/detector/video/interleaved_scan.h"
#include "engines/face/detector/video/lighting.h"
#include "engines/face/detector/video/local_search.h"
#include "engines/face/detector/video/missed_face.h"
#include "engines/face/detector/video/plausibility.h"
#include "engines/face/detector/video/research.h"
#include "engines/face/detector/video/stabiliser.h"
#include "engines/face/detector/video/upkeep.h"
#include "tests/engines/face/detector/finder.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

// Checks single stages of the video detector against values worked out by hand: search plans, the
// schedule, lighting, smoothing, colour, missed faces and upkeep. Most tests build a Stage, which
// loads one flat picture and takes faces put straight into the detector's list, so no cascade has
// to find them first. A test then sets the fields that matter to its stage, calls the stage's own
// function, and compares the face, the tuning or the number of faces left. Stages keep state
// between calls, so many of the expected values hold only in the order written.
constexpr FbRect kBounds = {0, 0, 640, 480};
constexpr FbRect kBox = {100, 100, 40, 40};

// A video detector that has taken in one picture.
struct Stage : Finder {
  // The video flag is added to any entry passed in, so a test names only the further flags it
  // needs.
  explicit Stage(const Entry& entry = kHdr) : Finder(entry.With(kFdFlagVideo)) {
    Load(Picture(kBounds.width, kBounds.height, 100));
  }

  // Prepares the picture without searching it. Faces already in the list stay there, which lets a
  // test show a face one scene after another.
  void Load(const Picture& shown) {
    EXPECT_EQ(FdPrepareDetection(detector, ImageOf(shown), {}), kFbOk);
    // Opens the whole picture to the colour code. The colour fit is cut to this rectangle, as the
    // fit's own test shows by narrowing it.
    picture.mask_rect = detector.bounds();
  }

  // Detected in this frame, and in many before.
  Face& Add(FbRect rect) {
    // The owning pointer is released here, so from Append on the face is reached through the
    // detector's list.
    Face& face = *HeapNew<Face>(detector.heap).release();
    face.det_rect = face.first_rect = face.track.report_rect = face.track.prev_rect = rect;
    face.ref_area = Area(rect);
    // Measured on the picture loaded at this moment: a test with its own scene must call Load
    // before Add, or set the colour itself.
    face.colour = MeasureColourModel(picture, rect, false);
    face.score = 512;
    // Twenty hits make the face an established one. Tests of a face that is hardly confirmed lower
    // the hits afterwards.
    face.track.age_frames = face.hits = 20;
    detector.faces.Append(face);
    return face;
  }

  int count() { return int(Faces().size()); }

  // These references are bound before the constructor's body runs, and have to be, since Load
  // already uses both.
  Detector& detector = state();
  FramePicture& picture = detector.frame.picture;
};

TEST(VideoSearch, SquaresKeepTheCentreAndFitThePicture) {
  constexpr FbRect kSmall = {0, 0, 100, 100};
  // The side is the mean of 20 and 30, and the centre (20, 25) stays: 20 - 12 = 8 and 25 - 12 =
  // 13.
  EXPECT_EQ(FdSquareBox(kSmall, {10, 10, 20, 30}), (FbRect{8, 13, 25, 25}));
  EXPECT_EQ(FdSquareBox(kSmall, {90, 90, 20, 20}), (FbRect{97, 97, 2, 2}));
  // The centre is (4, 50), only 4 from the left edge, so the side shrinks to 8 instead of the
  // centre moving.
  EXPECT_EQ(FdSquareBox(kSmall, {-6, 40, 20, 20}), (FbRect{0, 46, 8, 8}));
  // The region reaches 17 pixels before the box and 16 beyond it.
  EXPECT_EQ(LocalSearchRegion(kBounds, kBox), (FbRect{83, 83, 73, 73}));
}

TEST(VideoSearch, TheFramesOfAnIntervalShareAllWindows) {
  EXPECT_EQ(ShareOfFrame(24674, 0, 5, 100), WindowShare{});
  // Frame 0 scans nothing and frame 1 takes 6170 windows. Frame 3 starts at 12338, so frame 2 took
  // 6168; frame 3 takes 6168 more and leaves as many again: 6170 + 3 * 6168 = 24674.
  EXPECT_EQ(ShareOfFrame(24674, 1, 5, 100), (WindowShare{0, 6170}));
  EXPECT_EQ(ShareOfFrame(24674, 3, 5, 100), (WindowShare{12338, 6168}));
  for (auto [interval, effort] : {std::pair{1, 1}, {1, 100}, {2, 1}, {2, 100}, {7, 1}, {10, 250}}) {
    int64_t done = 0;
    for (int frame = 0; frame <= interval; ++frame) {
      const WindowShare share = ShareOfFrame(24674, frame, interval, effort);
      // Each share that isn't empty must start where the last one ended. With the sum checked
      // below, that means no window is skipped or scanned twice, whatever the interval and effort.
      EXPECT_TRUE(share.count == 0 || share.start == done);
      done += share.count;
    }
    EXPECT_EQ(done, 24674) << interval << " " << effort;
  }
}

// Poses are roll, then yaw. A reported roll of 18 puts 30 ahead of the pass's own 0, while 12 and
// 25 leave 0 first. Neighbouring rolls lie 30 to either side of the pass, so a pass at 90 also
// tries 60 and 120. A face last seen at yaw 45 is tried frontally, then at 45 and 90, and on the
// opposite side only at the end. The flags strike out their yaws and leave the order of the rest
// alone.
TEST(VideoSearch, AFaceIsSoughtAtItsLikeliestPosesFirst) {
  constexpr uint32_t kFrontal = kFdFlagNoHalfProfiles | kFdFlagNoProfiles;
  const struct {
    FdPose pass;
    int report_roll;
    uint32_t flags;
    bool relaxed;
    std::vector<FdPose> poses;
  } kCases[] = {
      {{0, 0}, 12, kFrontal, true, {{0}, {-30}, {30}}},
      {{0, 0}, 18, kFrontal, false, {{30}, {0}, {-30}, {30}}},
      {{0, 0}, 18, 0, false, {{30}, {0}, {-30}, {30}, {0, 45}, {0, -45}, {0, 90}, {0, -90}}},
      {{0, 0}, 25, kFrontal, true, {{0}, {-30}, {30}}},
      {{0, 45}, 0, 0, true, {{0}, {0, 45}, {0, 90}, {-30}, {30}, {0, -45}, {0, -90}}},
      {{90, -90}, 90, kFdFlagNoHalfProfiles, true, {{90}, {90, -90}, {60}, {120}, {90, 90}}}};
  for (const auto& test : kCases) {
    Stage stage;
    Face& face = stage.Add(kBox);
    face.pass = test.pass;
    face.reportRoll = test.report_roll;
    const SearchPlan plan(face, {.flags = test.flags}, 2);
    // The projection compares poses alone; whatever else an attempt holds is not checked.
    EXPECT_TRUE(std::ranges::equal(plan.attempts(), test.poses, {}, &SearchPlan::Attempt::pose));
    EXPECT_EQ(plan.relaxed(), test.relaxed);
  }
}

TEST(VideoSearch, AFreshProfileDoesNotTakeATracksId) {
  Stage stage;
  Face& tracked = stage.Add(kBox);
  tracked.id = 7;
  // On the same box as the tracked face, so the two overlap fully and one has to win. The winner
  // must carry id 7 whichever it is.
  stage.Add(kBox).pass.yaw = 45;
  EXPECT_EQ(FdResolveOverlap(stage.detector.faces, tracked, 0, {.mark_only = true})->id, 7u);
}

TEST(VideoSchedule, SizesAndRollsFollowTheFacesAndOutliveThem) {
  Entry entry = kHdr.With(kFdFlagSizeRange | kFdFlagAngleRing);
  entry.params.regionWidthPercent = 50;
  entry.params.holdFrames = 3;
  Stage stage(entry);
  Detector& detector = stage.detector;
  stage.Add(kBox).pass.roll = -60;
  stage.Add({300, 100, 20, 20}).hits = 99;

  // This call has to come first: the size range read below is dereferenced without a check.
  EXPECT_EQ(AdvanceSchedule(detector, true), (FdPose{-90, 0}));
  EXPECT_EQ(detector.tuning.region_height_percent, 50);
  // The faces are 40 and 20 wide, and the range spans both with a margin at each end.
  EXPECT_EQ(std::pair(detector.schedule.size_range->low, detector.schedule.size_range->high),
            std::pair(17, 52));
  for (const int roll : {-60, -90, -60}) EXPECT_EQ(TurnAngleRing(detector, {}).roll, roll);

  detector.faces.Clear();
  // With the faces gone, what was learnt from them lasts through two more calls. At the third, as
  // holdFrames is 3, the size range is dropped and the roll is back at 0.
  for (const int roll : {-45, -60, 0}) {
    EXPECT_EQ(TurnAngleRing(detector, AdvanceSchedule(detector, true)).roll, roll);
    EXPECT_EQ(detector.schedule.size_range.has_value(), roll != 0);
  }
}

TEST(VideoSchedule, TheEntryPointsDifferInWhatVouchesForASize) {
  for (const Entry& entry : {kBeauty, kHdr}) {
    Stage stage(entry.With(kFdFlagSizeRange));
    // A single hit is enough for the beautifier to narrow its sizes to this face, but not for HDR.
    stage.Add(kBox).hits = 1;
    AdvanceSchedule(stage.detector, true);
    EXPECT_EQ(stage.detector.schedule.size_range.has_value(), !entry.hdr());
  }
}

TEST(VideoSchedule, LosingTheLastFaceShortensTheIntervalAndRestartsTheAverage) {
  Stage stage(kHdr.With(kFdFlagAdaptiveInterval));
  Detector& detector = stage.detector;
  const FdFrameTiming timing = {.frameCost = 90, .costBudget = 100};
  detector.effort.TakeTiming(&timing, detector.settings, detector.tuning);
  // Unless the window has grown to 2 first, finding it at 1 below would prove nothing.
  ASSERT_EQ(detector.effort.average_window, 2);
  AdaptInterval(detector);
  EXPECT_EQ(detector.tuning.scan_interval, 1);
  EXPECT_EQ(detector.effort.average_window, 1);
}

// One detector goes through all the steps, so each expected pair depends on the calls before it.
// Without faces the selector swaps between 2 and 1 for five calls, and only then come the second
// looks, ending at 0.
TEST(VideoLighting, CyclesWithoutFacesAndSuitsThoseThatAreFound) {
  using enum SceneClass;
  Stage stage;
  FdFrameStats& stats = stage.detector.stats();
  stage.detector.frames_since_full = 0;
  stats.brightness = 60;
  stats.mask_enabled = true;
  const auto adapt = [&] {
    AdaptLighting(stage.detector);
    return std::pair(int{stats.mask_selector}, stats.scene_class);
  };
  for (const int selector : {2, 1, 2, 1, 2}) EXPECT_EQ(adapt(), std::pair(selector, kNormal));
  for (const int selector : {1, 0}) EXPECT_EQ(adapt(), std::pair(selector, kSecondLook));

  // The face's colour is set by hand, so the picture's own flat grey plays no part in the result.
  const auto add = [&](int mean, int deviation, std::array<int, 3> skin) {
    stage.Add(kBox).colour = {false, {0, 200}, mean, deviation, {}, {}, skin};
    return adapt();
  };
  // Only 10 of 100 skin counts lie outside the first class. The selector stays at the 0 the cycle
  // left, and just the scene class changes.
  EXPECT_EQ(add(100, 50, {90, 10, 0}), std::pair(0, kNormal)) << "too little skin to tell";
  stage.detector.faces.Clear();
  // The light is the same as before, but now 90 of 100 counts are in the last class, and the
  // selector becomes 2. The earlier face had to be cleared, or it would still have a say.
  EXPECT_EQ(add(100, 50, {0, 10, 90}), std::pair(2, kNormal));
  // The list is not cleared from here on: this step has two faces and the next has three.
  EXPECT_EQ(add(200, 10, {0, 50, 50}), std::pair(1, kSecondLook));
  EXPECT_EQ(add(30, 10, {0, 0, 100}), std::pair(0, kDark));
}

TEST(VideoStabiliser, AveragesSmallStepsFollowsJumpsAndPredictsTravel) {
  Stage stage;
  stage.detector.tuning.smoothing = 15;
  Face& face = stage.Add({100, 100, 100, 100});
  // Each call is one frame in which only x moves. The stabiliser remembers earlier frames, so
  // leaving out or reordering a step changes all the values after it.
  const auto move_to = [&](int x) {
    face.det_rect.x = x;
    FdStabiliseFaces(stage.detector);
    return std::pair(face.track.report_rect.x, face.track.predict_rect.x);
  };
  EXPECT_EQ(move_to(104), std::pair(100, 0));
  EXPECT_EQ(move_to(108), std::pair(100, 0));
  // The positions 104, 108 and 112 have the mean 108, and half way there from the reported 100 is
  // 104.
  EXPECT_EQ(move_to(112), std::pair(104, 0));    // half way to the mean
  EXPECT_EQ(move_to(122), std::pair(108, 125));  // near the mean: half of the velocity, 7
  // The target 208 is 100 away from the last report at 108, so 70 % of the way gives 178.
  EXPECT_EQ(move_to(201), std::pair(178, 244));  // 70 % of the way to 201 + 7
  move_to(530);
  EXPECT_EQ(face.track.predict_rect, FbRect{});  // beyond the picture

  // Now the report takes the detection as it is: x jumps to 520 at once. The box is 100 by 90 and
  // is reported as a square of its shorter side, with its corner kept.
  stage.detector.tuning.report_detections = true;
  face.det_rect.height = 90;
  move_to(520);
  EXPECT_EQ(face.track.report_rect, (FbRect{520, 100, 90, 90}));
}

TEST(VideoProfiles, FindAShiftedFaceEvenAtTheBorder) {
  Stage stage;
  // Start, then shift: two real moves, one face that stays, and one whose centre is 42 from the
  // left edge with a side of 66.
  for (auto [x, dx, dy] : {std::array{160, 13, -9}, {160, -20, 0}, {160, 0, 0}, {42, -4, 6}}) {
    const test::FacePlacement before = {double(x), 120, 66};
    const test::FacePlacement after = {before.x + dx, before.y + dy, 66};
    std::optional<BoxProfiles> profiles;
    // Both calls search from the old box, so the shift can only come from the picture.
    const auto track = [&](test::FacePlacement shown) {
      stage.Load(test::FaceScene(shown));
      return FdTrackByProfiles(stage.picture.image, stage.detector.bounds(), profiles,
                               before.box());
    };
    // The first call finds no profiles to compare with, so it takes them and returns nothing. It
    // must run before the next line, whose value() would throw on an empty result.
    EXPECT_FALSE(track(before));
    EXPECT_GT(test::Overlap(track(after).value(), after.box()), 0.93) << dx;
  }
}

// Without valid chroma, luma decides, so 100 agrees and 200 doesn't. If 90 of the skin counts are
// in class 2, the class decides instead, whatever the luma. Valid chroma lets 150 agree even at
// luma 200, but not for a face as dark as 10. A glaring 245 agrees only with a face that is itself
// bright, at 200 and not at 100.
TEST(VideoColour, TheRuleForAPixelDependsOnTheFacesLightAndSkin) {
  const struct {
    bool chroma_valid;
    int mean;
    std::array<int, 3> skin;
    uint8_t luma, chroma, skin_class;
    bool agrees;
  } kCases[] = {
      {false, 100, {40, 30, 30}, 100, 0, 0, true}, {false, 100, {40, 30, 30}, 200, 150, 2, false},
      {false, 100, {10, 5, 90}, 200, 0, 2, true},  {false, 100, {10, 5, 90}, 100, 0, 1, false},
      {true, 10, {0, 50, 50}, 200, 150, 1, false}, {true, 100, {0, 50, 50}, 200, 150, 1, true},
      {true, 100, {0, 50, 50}, 245, 0, 1, false},  {true, 200, {0, 50, 50}, 245, 0, 1, true}};
  Stage stage;
  stage.picture.stats.mask_enabled = true;
  for (const auto& test : kCases) {
    FillPlane(stage.picture.image.luma(), test.luma);
    FillPlane(stage.picture.image.chroma(), test.chroma);
    FillPlane(stage.picture.mask.view(), test.skin_class);
    const ColourModel model = {test.chroma_valid, {90, 110},  test.mean, 0,
                               {140, 160},        {140, 160}, test.skin};
    // The planes are uniform, so all pixels of the box get the same verdict, and the share asked
    // for is met in full or not at all.
    EXPECT_EQ(FdCheckColourModel(stage.picture, model, kBox, 410), test.agrees) << &test - kCases;
  }
}

// Skin lies in the 2 x 2 blocks of columns 100 to 103 only, told by chroma or by the mask. A box
// that starts on the right column of a block still judges each pixel by its own block.
TEST(VideoColour, EachPixelIsJudgedByItsOwnBlock) {
  Stage stage;
  stage.picture.stats.mask_enabled = true;
  const Plane chroma = stage.picture.image.chroma();
  const Plane mask = stage.picture.mask.view();
  for (const bool by_class : {false, true}) {
    FillPlane(stage.picture.image.luma(), 100);
    // One cue is the same over the whole picture and the other marks the four columns, so a pass
    // can't come from the wrong cue.
    FillPlane(chroma, by_class ? 150 : 0);
    FillPlane(mask, by_class ? kNotSkin : kClearSkin);
    if (by_class) {
      // The mask has one entry per 2 x 2 block: entries 50 and 51 of row 50 are columns 100 to 103
      // of rows 100 and 101.
      FillPlane(mask.Crop({50, 50, 2, 1}), kClearSkin);
    } else {
      // Chroma has two interleaved bytes per block, so it is as wide as the luma and half as high.
      // Bytes 100 to 103 belong to the same two blocks.
      FillPlane(chroma.Crop({100, 50, 4, 1}), 150);
    }
    const ColourModel model = {
        true, {90, 110}, 100, 0, {140, 160}, {140, 160}, {10, 5, by_class ? 90 : 0}};
    for (const auto& [rect, agrees] : {std::pair<FbRect, bool>{{100, 100, 4, 2}, true},
                                       {{101, 100, 3, 2}, true},
                                       {{101, 100, 4, 2}, false},
                                       {{99, 100, 4, 2}, false}}) {
      // A share of 1024 asks for all pixels, so one foreign column, 104 or 99, is enough to fail.
      EXPECT_EQ(FdCheckColourModel(stage.picture, model, rect, 1024), agrees)
          << by_class << " " << rect.x << " " << rect.width;
    }
  }
}

// Without chroma a face may be missed for 20 frames and not 21. A 60 x 24 place has nearly the
// right area but the wrong shape. At 25 x 25, 625 of 1600 pixels, chroma is needed to pass, and 22
// x 22 fails even with it. A box that fills the picture lasts three misses.
TEST(VideoColour, APlaceMustSuitTheFacesSizeShapeAndAbsence) {
  const struct {
    FbRect detected, now;
    int misses;
    bool chroma_valid, plausible;
  } kCases[] = {{kBox, kBox, 20, false, true},
                {kBox, kBox, 21, false, false},
                {kBox, kBox, 21, true, true},
                {kBox, {0, 0, 60, 24}, 1, true, false},
                {kBox, {0, 0, 25, 25}, 1, false, false},
                {kBox, {0, 0, 25, 25}, 1, true, true},
                {kBox, {0, 0, 22, 22}, 1, true, false},
                {kBounds, kBounds, 3, true, true},
                {kBounds, kBounds, 4, true, false}};
  Stage stage;
  for (const auto& test : kCases) {
    Face& face = stage.Add(test.detected);
    face.miss_count = test.misses;
    // These ranges accept any pixel, so colour can't be what rejects a place.
    face.colour = {test.chroma_valid, {0, 255}, 100, 0, {0, 255}, {0, 255}};
    EXPECT_EQ(FdCheckTrackedFace(stage.detector, face, test.now), test.plausible) << &test - kCases;
  }
}

TEST(VideoColour, TheFitFollowsAPatchAndIsShapedLikeTheFace) {
  Stage stage;
  const ColourModel model = {.luma = {190, 210}};
  FillPlane(stage.picture.image.luma().Crop({110, 90, 30, 60}), 200);
  // The patch runs from row 90 to 150 and the box only from 100 to 140, so the fit must be able to
  // grow past the box it starts from.
  EXPECT_EQ(FitToColour(stage.picture, model, kBox), (FbRect{109, 90, 31, 60}));
  stage.picture.mask_rect = {0, 96, 200, 50};
  // The mask now begins at row 96, and the fit's top is cut to it.
  EXPECT_EQ(FitToColour(stage.picture, model, kBox), (FbRect{109, 96, 31, 49}));

  // The height is cut to about 1.25 times the width, 37, around the patch's centre at row 120.
  // With the last argument true the result is a square of 30 around the same row.
  EXPECT_EQ(ShapeLikeFace({110, 90, 30, 60}, kBox, kBounds, false), (FbRect{110, 102, 30, 37}));
  EXPECT_EQ(ShapeLikeFace({110, 90, 30, 60}, kBox, kBounds, true), (FbRect{110, 105, 30, 30}));
  // A wide patch is not cut around its own centre, 92, which would put the square at 76. It lies
  // at 91, nearer to the face's box.
  EXPECT_EQ(ShapeLikeFace({60, 100, 64, 32}, kBox, kBounds, true), (FbRect{91, 100, 32, 32}));
}

TEST(VideoMissedFace, IsFollowedByColourAndProfiles) {
  Stage stage;
  test::FacePlacement truth = {120, 120, 60};
  stage.Load(test::FaceScene(truth));
  Face& face = stage.Add(truth.box());
  stage.picture.stats.brightness = 100;
  face.colour = MeasureColourModel(stage.picture, truth.box(), true);
  // Nine misses in a row, with the face 6 further right each time after the first: 48 pixels in
  // all for a face of side 60, so a box left behind would fail the overlap.
  for (face.miss_count = 1; face.miss_count < 10; ++face.miss_count, truth.x += 6) {
    stage.Load(test::FaceScene(truth));
    FdTrackMissedFace(stage.detector, face);
    ASSERT_EQ(stage.count(), 1);
    EXPECT_GT(test::Overlap(face.det_rect, truth.box()), 0.6);
  }
}

// Profiles taken from a chequer beside the face would lead it there, off its colour.
TEST(VideoMissedFace, DropsProfilesThatLeadOffItsColour) {
  Stage stage;
  Picture shown(kBounds.width, kBounds.height, 100);
  FillPlane(test::LumaOf(shown).Crop(Grow(kBox, 4, 4)), 200);
  const FbRect chequer = {120, 120, 40, 40};
  for (int y = 0; y < chequer.height; ++y) {
    // Both values lie outside the face's luma range of 190 to 210, so no square of the chequer can
    // pass for its colour.
    for (int x = 0; x < chequer.width; ++x)
      test::LumaOf(shown).At(chequer.x + x, chequer.y + y) = (x / 4 + y / 4) % 2 ? 20 : 240;
  }
  stage.Load(shown);
  Face& face = stage.Add(kBox);
  face.colour = {.luma = {190, 210}, .luma_mean = 200, .luma_deviation = 9};
  face.miss_count = 1;
  // Called only to fill the face's profiles, from the chequer instead of the face.
  FdTrackByProfiles(stage.picture.image, stage.picture.mask_rect, face.profiles, chequer);
  FdTrackMissedFace(stage.detector, face);
  ASSERT_EQ(stage.count(), 1);
  EXPECT_EQ(face.det_rect, kBox);
  // The box alone isn't enough: profiles that were kept would lead the next frame astray again.
  EXPECT_FALSE(face.profiles);
}

// The picture is flat at 100 and the face's luma range starts at 200, so colour can't find it and
// the choice is to stay or go. A dark face stays for 7 misses and goes at 8, or stays even at 14
// in a very dark scene. A face newly added elsewhere ends the wait at the first miss.
TEST(VideoMissedFace, StaysPutOnlyWhileItMayBeHidden) {
  using enum SceneClass;
  const struct {
    int misses, mean;
    SceneClass scene;
    bool face_added, stays;
  } kCases[] = {{7, 15, kNormal, false, true},
                {8, 15, kNormal, false, false},
                {14, 15, kVeryDark, false, true},
                {1, 15, kNormal, true, false},
                {1, 100, kNormal, false, false}};  // the wall has no texture
  for (const auto& test : kCases) {
    Stage stage;
    Face& face = stage.Add(kBox);
    face.miss_count = test.misses;
    face.colour = {.luma = {200, 210}, .luma_mean = test.mean, .luma_deviation = 9};
    stage.detector.stats().scene_class = test.scene;
    stage.detector.face_added = test.face_added;
    FdTrackMissedFace(stage.detector, face);
    EXPECT_EQ(stage.count(), test.stays) << &test - kCases;
  }
}

// A missed box where the body would be is dropped: below an upright face, or to the left of one
// rolled by 90. The same box below a face rolled by 180 stays, and so does one detected in this
// frame. Beside an upright face the entry points differ. A box with nine times the area leaves one
// face even though neither was missed.
TEST(VideoUpkeep, BodiesAndDwarfedFacesAreDropped) {
  const struct {
    FbRect other;
    int roll;
    bool missed;
    int beauty, hdr;
  } kCases[] = {{{100, 150, 40, 40}, 0, true, 1, 1},   {{100, 150, 40, 40}, 0, false, 2, 2},
                {{100, 150, 40, 40}, 180, true, 2, 2}, {{50, 100, 40, 40}, 90, true, 1, 1},
                {{140, 100, 40, 40}, 0, true, 1, 2},   {{170, 0, 120, 120}, 0, false, 1, 1}};
  for (const auto& test : kCases) {
    for (const Entry& entry : {kBeauty, kHdr}) {
      Stage stage(entry);
      stage.Add(kBox).pass.roll = test.roll;
      stage.Add(test.other).missed = test.missed;
      DropBodyParts(stage.detector);
      EXPECT_EQ(stage.count(), entry.hdr() ? test.hdr : test.beauty) << &test - kCases;
    }
  }
}

TEST(VideoUpkeep, AFrameEndsWithIdsWeightsAndTheRegionToConvert) {
  Stage stage;
  Face& face = stage.Add(kBox);
  face.window_hits = 3;
  face.eyeRectA = face.eyeRectB = {1, 1, 5, 5};
  // The reported roll is 35 degrees away from the pass's 45, and the frame ends with the pass's
  // value.
  face.reportRoll = 10;
  face.pass.roll = 45;
  AgeFaces(stage.detector);
  // The face had no id until now, so it gets the first one, and its miss count goes from 0 to 1.
  EXPECT_EQ((std::array{int(face.id), face.weight, face.reportRoll, face.miss_count}),
            (std::array{1, 411, 45, 1}));
  // The region holds the box with room on all sides, far more of it to the right and below.
  EXPECT_EQ(stage.detector.track_region, (FbRect{72, 72, 248, 168}));
}

}  // namespace
}  // namespace vxcam::face
