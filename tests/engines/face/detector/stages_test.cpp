// Worked values of single stages, and the branches that only video takes.
#include "engines/face/detector/colour_model.h"
#include "engines/face/detector/eye_votes.h"
#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/prepare.h"
#include "engines/face/detector/record.h"
#include "engines/face/detector/refine.h"
#include "engines/face/detector/scan.h"
#include "engines/face/detector/scene.h"
#include "engines/face/detector/skin_mask.h"
#include "tests/engines/face/detector/finder.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

using test::TestPlane;

// Everything up to the scan, over the whole picture.
Detector& Analyse(Finder& finder, const Picture& picture) {
  // Runs the stages in the order they depend on: the statistics need the converted picture, and
  // the mask needs its rectangle set first. The reference returned belongs to `finder`.
  Detector& detector = finder.state();
  EXPECT_EQ(FdPrepareDetection(detector, ImageOf(picture), {}), kFbOk);
  FdStatisticsPass(detector);
  detector.frame.picture.mask_rect = detector.bounds();
  FdBrightnessMask(detector.frame.picture);
  EXPECT_TRUE(FdPrepareScan(detector, detector.bounds(),
                            detector.settings.video() ? ScanKind::kLocal : ScanKind::kFull));
  return detector;
}

TEST(Geometry, AnglesAndEyeLines) {
  // Sines are in Q16, where 65536 is 1. Angles beyond a full turn wrap, so 450 is 90; for 135 the
  // value is 0.7071 * 65536 = 46341.
  for (auto [degrees, sine] : {std::pair{-90, -65536}, {360, 0}, {450, 65536}, {135, 46341}}) {
    EXPECT_EQ(FdSinDeg(degrees), sine);
  }
  // Rolls go to the nearest multiple of 45 and come back within a half turn: 280 is -80, which
  // snaps to -90, and -170 gives 180 rather than -180.
  for (auto [degrees, roll] : {std::pair{130, 135}, {75, 90}, {280, -90}, {-170, 180}}) {
    EXPECT_EQ(SnapRoll(degrees), roll);
  }
  // x and y are the way from the first eye to the second. A line that is not believed returns the
  // given roll and distance 0. That happens for eyes 10 apart when the width is 38, for a line at
  // 17 degrees when the roll is -4, and for eyes in the same spot.
  for (auto [x, y, width, roll, angle, distance] : {std::array{10, 3, 8, 0, 17, 10},
                                                    {10, 3, 38, 0, 0, 0},
                                                    {10, 3, 8, -4, -4, 0},
                                                    {-10, 1, 8, 170, 173, 10},
                                                    {0, 0, 8, 30, 30, 0}}) {
    const EyeLine line = FdEyeAngle({20, 20, 4, 4}, {20 + x, 20 + y, 4, 4}, width, roll);
    EXPECT_EQ(std::pair(line.angle, line.distance), std::pair(angle, distance));
  }
}

TEST(Geometry, ResamplingTurnsAndInterpolates) {
  // The value tells where a pixel came from: 58 is row 5, column 4.
  const TestPlane ramp = TestPlane::Generate(8, 8, [](int x, int y) { return 10 * y + 2 * x; });
  TestPlane out(3, 2);
  // Starts one column left of the source, so the first column is the filler 128.
  FdResamplePlane(ramp, out, 0, {-1, 0}, {4, 4}, kOneQ10);
  EXPECT_EQ(out, TestPlane::FromRows({{128, 0, 2}, {128, 10, 12}}));
  // A turn by 90 degrees: going right in the output goes down in the source (48, 58, 68), and
  // going down goes left (48, 46).
  FdResamplePlane(ramp, out, 90, {4, 4}, {4, 4}, kOneQ10);
  EXPECT_EQ(out, TestPlane::FromRows({{48, 58, 68}, {46, 56, 66}}));
  // Half steps from (6, 1) give 22 and then 23, halfway to the next column. The third sample falls
  // on column 7, the last one, which already counts as outside.
  FdResamplePlane(ramp, out, 0, {6, 1}, {4, 4}, kOneQ10 / 2);
  EXPECT_EQ(out, TestPlane::FromRows({{22, 23, 128}, {27, 28, 128}}));
}

TEST(Scales, CoverTheFaceSizesInPairs) {
  const auto scales = [](int width, int height, uint32_t min_face_size = 0) {
    std::vector<int> all;
    ScaleList list({.min_face_size = min_face_size}, width, height);
    // Flattens the pairs, so the expected lists below read as first, second, first, second.
    for (const ScalePair& pair : list.pairs()) all.insert(all.end(), {pair.first, pair.second});
    return all;
  };
  EXPECT_EQ(scales(320, 240),
            (std::vector{9821, 8937, 8146, 7401, 6749, 6144, 5586, 5074, 4608, 4189,
                         3817, 3491, 3165, 2886, 2607, 2374, 2141, 1955, 1769, 1629,
                         1489, 1350, 1210, 1117, 1024, 931,  1317, 1170, 1024, 951}));
  EXPECT_EQ(scales(24, 24, 17), (std::vector{1024, 931, 1317, 1170}));
  EXPECT_EQ(scales(23, 40), (std::vector{1317, 1170, 1024, 925}));
  // A minimum face size that leaves no scale gives an empty list, not a fallback.
  EXPECT_EQ(scales(320, 240, 217), std::vector<int>{});
  // Bounds the length of the list even for the largest side that is accepted.
  EXPECT_LE(scales(kMaxImageSide, kMaxImageSide).size(), 100u);

  // More bias means finer steps: at a side of 320, going from 50 to 85 takes the coarse step from
  // 4 to 1. With flag 1 the coarse step is 7 and stays so at both biases.
  for (auto [flags, bias, side, coarse, fine, refine] : {std::array{0, 0, 100, 4, 2, 2},
                                                         {0, 50, 320, 4, 1, 2},
                                                         {0, 85, 320, 1, 1, 1},
                                                         {1, 20, 320, 7, 3, 2},
                                                         {1, -50, 320, 7, 4, 2}}) {
    const ScanSteps steps = ScanSteps::For({.flags = uint32_t(flags), .effort_bias = bias}, side);
    EXPECT_EQ((std::array{steps.coarse, steps.fine, steps.refine}),
              (std::array{coarse, fine, refine}));
  }

  const ScalePair hundred_pixels = {kLargeWindow, 4655};
  // The same scales, step and area for both variants: the rows agree, but the Hdr variant visits
  // 22 columns where the other visits 41.
  EXPECT_EQ(FdCountWindows(kBeautyVariant, 5, hundred_pixels, {0, 0, 320, 240}), 41 * 25);
  EXPECT_EQ(FdCountWindows(kHdrVariant, 5, hundred_pixels, {0, 0, 320, 240}), 22 * 25);
}

TEST(Scene, ItsLightSetsTheRules) {
  Finder finder(kHdr);
  // The levels sit on both sides of the limits: brightness 39 is still scene 2, while 40 is scene
  // 0 and gets no miss budget. An all-black picture reports 255 and so isn't treated as dark.
  for (auto [level, brightness, scene, flat_shift, miss_budget] : {std::array{0, 255, 0, 19, 0},
                                                                   {20, 19, 1, 19, 70},
                                                                   {40, 39, 2, 18, 70},
                                                                   {41, 40, 0, 18, 0},
                                                                   {62, 61, 0, 15, 0},
                                                                   {201, 200, 0, 14, 0}}) {
    const Detector& detector = Analyse(finder, Picture(64, 48, uint8_t(level)));
    const FdFrameStats& stats = detector.stats();
    EXPECT_EQ((std::array{stats.brightness, int(stats.scene_class), stats.flat_shift,
                          detector.tuning.miss_budget}),
              (std::array{brightness, scene, flat_shift, miss_budget}));
    // A flat gray picture gives the mask nothing to go by, so it must stay off.
    EXPECT_FALSE(stats.mask_enabled);
  }
}

TEST(Scene, SkinIsClassifiedWeighedAndModelled) {
  // Four stripes: clear skin, bluish red, blue, and blown-out gray.
  constexpr uint8_t kStripes[][3] = {
      {150, 100, 160}, {150, 160, 160}, {150, 160, 100}, {250, 128, 128}};
  Picture picture(128, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 128; ++x) {
      test::LumaOf(picture).At(x, y) = kStripes[x / 32][0];
      // The picture stores Cr in even columns and Cb in odd ones, so the index runs 2, 1 across a
      // pair.
      test::ChromaOf(picture).At(x, y / 2) = kStripes[x / 32][2 - x % 2];
    }
  }
  Finder finder(kHdr);
  const FramePicture& frame = Analyse(finder, picture).frame.picture;
  const Plane mask = frame.mask.view();
  // One cell covers 2 x 2 pixels, so a stripe is 16 cells wide, and the four cells lie one in each
  // stripe. The blown-out gray gets the same value as clear skin.
  EXPECT_EQ((std::array<int, 4>{mask.At(0, 0), mask.At(16, 5), mask.At(47, 9), mask.At(63, 15)}),
            (std::array{2, 1, 0, 2}));
  const FdFrameStats& stats = frame.stats;
  EXPECT_EQ((std::array{stats.chroma_spread, stats.mask_level, stats.skin_share_q16,
                        stats.half_weight_q10, stats.weight_q10}),
            (std::array{37, 23, (70 << 16) / 100, 640, 1024}));

  // A box that would reach past the mask is unset, however little it needs; one that ends on its
  // last block still counts.
  const ConstIntegralPlane sums = finder.state().frame.integrals.mask_sums.view();
  ASSERT_EQ(std::pair(sums.width, sums.height), std::pair(64, 16));
  // 48 + 15 = 63 is the last column of the sums. With 49 it would be 64, which fails even though
  // nothing is asked of the box.
  EXPECT_TRUE(FdMaskBoxTest(sums, {48, 0}, 15, 15, 15 * 15 * kClearSkin));
  EXPECT_FALSE(FdMaskBoxTest(sums, {48, 1}, 15, 15, 0));
  EXPECT_FALSE(FdMaskBoxTest(sums, {49, 0}, 15, 15, 0));

  // The region spans the clear and the bluish stripe, 16 x 16 cells in all.
  const ColourModel model = MeasureColourModel(frame, {16, 0, 32, 32}, true);
  // Indexed by the value of the mask. Of the 16 cells each way 13 are counted: the 8 clear columns
  // and 5 of the bluish ones, over 13 rows.
  EXPECT_EQ(model.skin_counts, (std::array{0, 5 * 13, 8 * 13}));
  // Both stripes have luma 150, hence that mean and no deviation.
  EXPECT_EQ((std::array{model.luma_mean, model.luma_deviation, model.luma.high}),
            (std::array{150, 0, 149}));
}

TEST(EyeVotes, ElectTheTwoHeaviestClustersThatLieApart) {
  // The first two hits lie together and weigh 350, the next two 1100. The last, with 100, stands
  // alone and loses to both.
  const EyeHit hits[] = {{{4, 8, 17, 17}, 200},
                         {{6, 8, 15, 15}, 150},
                         {{29, 9, 17, 17}, 500},
                         {{31, 7, 19, 19}, 600},
                         {{20, 22, 14, 14}, 100}};
  const EyePair eyes = ElectEyes(hits, {0, 0, 51, 36});
  // The size is that of the heavier hit, 19, and the place fits the weighted centres: (37.5 * 500
  // + 40.5 * 600) / 1100 is about 39, less 9.5 gives 29.
  EXPECT_EQ(eyes.strongest, (FbRect{29, 7, 19, 19}));
  EXPECT_EQ(eyes.second, (FbRect{4, 7, 17, 17}));
  // With a single hit there is no second eye, and its box stays empty.
  EXPECT_EQ(ElectEyes(std::span(hits).first(1), {0, 0, 51, 36}).second, FbRect{});
  EXPECT_EQ(ElectEyes(hits, {0, 0, 100, 4}).strongest, FbRect{});
}

TEST(Record, ATurnedDetectionMustStandUpToASecondLook) {
  const test::FacePlacement face = {100, 100, 60, 45};
  Finder finder(kHdr);
  Detector& detector = Analyse(finder, test::FaceScene(face));
  // Records the box as the scan would, at a given roll and with no yaw.
  const auto record = [&](FbRect rect, int roll) {
    return FdRecordDetection(detector, {rect, {roll, 0}, 400, 5});
  };
  EXPECT_EQ(record(face.box(), 45), kFbOk);
  // The same box at the opposite roll doesn't show an upright face when looked at again, so it is
  // dropped.
  EXPECT_EQ(record(face.box(), -45), kFdNoFace);
  // An upright detection is not looked at again: this corner holds no face and is accepted. Its
  // right edge, 260 + 60 = 320, still fits, while 261 in the next check is one too far.
  EXPECT_EQ(record({260, 0, 60, 60}, 0), kFbOk);
  EXPECT_EQ(record({261, 0, 60, 60}, 0), kFbBadArgument);
  // With a negative budget the upright box that passed above is turned down as well.
  detector.tuning.miss_budget = -1;
  EXPECT_EQ(record({260, 0, 60, 60}, 0), kFdNoFace);
}

// The beautifier also looks for the eyes of a half profile; neither entry point does in a profile.
TEST(Refine, EachEntryPointSearchesTheEyesOfItsOwnViews) {
  const test::FacePlacement truth = {100, 90, 90};
  constexpr FbRect kUntouched = {1, 2, 3, 4};
  for (const Entry& entry : {kBeauty, kHdr}) {
    for (const int yaw : {0, 45, -45, 90, -90}) {
      Finder finder(entry.With(kFdFlagEyes));
      Detector& detector = Analyse(finder, test::FaceScene(truth, 200, 180));
      ASSERT_EQ(FdRecordDetection(detector, {truth.box(), {}, 400, 5}), kFbOk);
      Face& face = *detector.faces.begin();
      // Set after recording, so that the frontal face of the scene is stored first and only the
      // search for eyes sees the yaw.
      face.pass.yaw = yaw;
      face.eyeRectA = face.eyeRectB = kUntouched;
      ASSERT_EQ(FdRefineFaces(detector), kFbOk);
      // A search changes the marker whether it finds eyes or clears the box, so a box still equal
      // to it means that no search took place.
      const bool searched = yaw == 0 || (!entry.hdr() && std::abs(yaw) == 45);
      EXPECT_EQ(face.eyeRectA != kUntouched, searched) << testing::PrintToString(entry) << yaw;
    }
  }
}

// Created through JuxHdr1, so hdr() holds for it too.
constexpr Entry kVideo = {JuxHdr1, {.size = sizeof(FdParams), .flags = kFdFlagVideo}};

TEST(VideoStages, SlicesOfTheGridMissNoPartOfIt) {
  const test::FacePlacement face = {34, 130, 44};
  Finder finder(kVideo);
  Detector& detector = Analyse(finder, test::FaceScene(face));
  // Must equal the step given to FdCountWindows below; otherwise the slices would be cut for a
  // grid of another size.
  detector.steps.scan = 2;
  const ScalePair pair = {kLargeWindow, 2141, 1955};
  const FdPose upright[1];
  const int windows = FdCountWindows(kHdrVariant, 2, pair, detector.bounds());
  for (const int slices : {1, 3, 7}) {
    for (const bool thorough : {false, true}) {
      detector.tuning.dense_neighbourhoods = detector.tuning.scan_over_faces = thorough;
      // The faces of the previous round would otherwise hide a slice that misses this one.
      detector.faces.Clear();
      // Rounded up past the division, so the slices cover the whole grid: 100 windows in 7 slices
      // give 15 each, and the last slice runs over the end.
      const int budget = windows / slices + 1;
      for (int start = 0; start < windows; start += budget) {
        const uint32_t before = detector.face_count;
        ASSERT_EQ(FdScanScale(detector, pair, detector.bounds(), upright, {start, budget}), kFbOk);
        // The face lies low in the picture, so a slice that ends within the first third must add
        // nothing. This shows that a slice keeps to its own windows.
        if (start + budget < windows / 3) {
          EXPECT_EQ(detector.face_count, before);
        }
      }
      // Neighbouring windows, perhaps in different slices, record the face more than once; merging
      // comes before the result is compared.
      FdMergeDetections(detector.faces);
      ASSERT_FALSE(detector.faces.empty());
      EXPECT_GT(test::Overlap((*detector.faces.begin()).det_rect, face.box()), 0.5);
    }
  }
}

TEST(VideoStages, BandsBuildTheHeldIntegralsOverSeveralFrames) {
  const Picture picture = test::FaceScene({40, 30, 30}, 80, 60);
  Finder finder(kVideo);
  Detector& detector = Analyse(finder, picture);
  // The held picture is filled by hand here, and the integrals are then built from it.
  FdConvert(ImageOf(picture), detector.bounds(), detector.held_frame.picture.image,
            Placement::kInPlace);
  detector.tuning.scan_effort = 300;
  // Three calls with 0, 1 and 2 frames since the last full scan. The counter goes up after each
  // call, as it is what tells the calls apart.
  for (detector.frames_since_full = 0; detector.frames_since_full < 3;) {
    ASSERT_TRUE(FdPrepareScan(detector, detector.bounds(), ScanKind::kFull));
    ++detector.frames_since_full;
  }
  using Words = test::TestPlaneOf<uint32_t>;
  // Put together over three frames, the held sums must equal those that Analyse built for the same
  // picture in one go.
  EXPECT_EQ(Words(detector.held_frame.View().squares), Words(detector.frame.View().squares));
  // 1 + 80 = 81 is one column more than the frame has, so the region is refused.
  EXPECT_FALSE(FdPrepareScan(detector, {1, 0, 80, 60}, ScanKind::kFull));
}

TEST(VideoStages, SetUpConvertsWhatIsTrackedAndFollowsANewSize) {
  Finder finder(kVideo);
  Detector& detector = Analyse(finder, Picture(80, 60, 50));
  ASSERT_EQ(FdRecordDetection(detector, {{10, 20, 30, 30}, {}, 400, 5}), kFbOk);
  detector.track_region = {8, 8, 16, 16};
  // Not yet due for a full scan, so the next set-up may limit itself to the tracked region.
  detector.frames_since_full = 1;
  ASSERT_EQ(FdPrepareDetection(detector, ImageOf(Picture(80, 60, 90)), {}), kFbOk);
  const Plane luma = detector.frame.picture.image.luma();
  // Column 7 lies just outside the region and keeps the 50 of the old picture; column 8 is the
  // first to get the new 90.
  EXPECT_EQ((std::array<int, 3>{detector.region_only, luma.At(7, 8), luma.At(8, 8)}),
            (std::array{1, 50, 90}));

  ASSERT_EQ(FdPrepareDetection(detector, ImageOf(Picture(160, 90)), {}), kFbOk);
  const Face& face = *detector.faces.begin();
  // The box follows the picture, each axis by its own factor: 80 to 160 doubles x and width, 60 to
  // 90 takes y and height by 1.5.
  EXPECT_EQ(face.det_rect, (FbRect{20, 30, 60, 45}));
  EXPECT_EQ(face.ref_area, 60 * 45);
  EXPECT_FALSE(detector.region_only);
  // As many frames as the interval allows have now passed, which makes a full scan due at once.
  EXPECT_EQ(detector.frames_since_full, detector.tuning.scan_interval);
}

TEST(VideoStages, EyesAndScoresSteadyOverFrames) {
  test::FacePlacement truth = {100, 90, 90};
  Finder finder(kVideo.With(kFdFlagEyeScores | kFdFlagConfidence | kFdFlagConfirmAtOnce));
  Detector& detector = Analyse(finder, test::FaceScene(truth, 200, 180));
  ASSERT_EQ(FdRecordDetection(detector, {truth.box(), {}, 400, 5, true}), kFbOk);
  Face& face = *detector.faces.begin();
  // Moves the true face by `dx` from where the last call left it, and sets the tracked boxes by
  // hand because no scan runs here. The moves add up: after 5, 35 and -14 the face stands 26 to
  // the right, and -26 brings it home.
  const auto step = [&](int dx) {
    truth.x += dx;
    face.det_rect = face.track.report_rect = truth.box();
    EXPECT_EQ(ExamineFaces(Analyse(finder, test::FaceScene(truth, 200, 180))), kFbOk);
    return finder.Faces().at(0).eyeRectA.x;
  };
  const int resting = step(0);
  for (int frame = 0; frame < 4; ++frame) EXPECT_NEAR(step(0), resting, 1);
  EXPECT_GT(std::min(face.confidence, face.extraScore), 0);
  EXPECT_NEAR(face.reportRoll, 0, 7);
  EXPECT_NEAR(step(5), resting + 1, 1);     // a wobble is damped
  EXPECT_NEAR(step(35), resting + 40, 1);   // a jump is followed
  EXPECT_NEAR(step(-14), resting + 31, 2);  // a drift is half followed

  // A missed face is refined while it keeps its size, a fast one not at all.
  face.miss_count = 2;
  EXPECT_NEAR(step(-26), resting, 1);
  // Now the stored area no longer matches the box. The true face moves 40 away, but the eyes stay
  // at rest, because the missed face isn't refined.
  face.ref_area = face.ref_area * 4 / 5;
  EXPECT_NEAR(step(40), resting, 1);
  face.miss_count = 0;
  // Just over the limit. The true face is still 40 away, so eyes that stay at rest show that
  // refinement was skipped.
  face.track.speed_q10.x = kFastestSharpFaceQ10 + 1;
  EXPECT_NEAR(step(0), resting, 1);

  face.track.speed_q10.x = 0;
  // Too small to examine: the call succeeds, but the verdict says so and the old eyes are cleared
  // rather than kept.
  face.det_rect = {50, 50, 13, 13};
  EXPECT_EQ(ExamineFaces(detector), kFbOk);
  EXPECT_EQ(face.face_verdicts.latest, kNotMeasured);
  EXPECT_EQ(face.eyeRectA, FbRect{});
}

TEST(VideoStages, EffortClimbsItsLadderAndComesDownAgain) {
  const Settings settings = {.flags = kFdFlagVideo, .max_interval = 3, .smoothing = 50};
  Tuning tuning = Tuning::From(settings);
  EffortControl effort;
  const auto take = [&](uint32_t cost, uint32_t budget) {
    const FdFrameTiming timing = {0, cost, budget};
    effort.TakeTiming(&timing, settings, tuning);
    return std::pair(int(effort.average_cost), tuning.smoothing);
  };
  // The average runs over the last three costs: 30, 60 and 90 give 60, and the fourth pushes out
  // the 30, so (60 + 90 + 90) / 3 = 80. Smoothing stays at 0 for two frames and then takes the 50
  // of the settings.
  EXPECT_EQ(take(30, 120), std::pair(30, 0));
  EXPECT_EQ(take(60, 105), std::pair(45, 0));
  EXPECT_EQ(take(90, 100), std::pair(60, 50));
  EXPECT_EQ(take(90, 100), std::pair(80, 50));

  // From here each cost counts by itself, so a row below shows its own effect at once.
  effort.average_window = 1;
  // Each row starts from the state that the one before it left, so their order matters. A cost of
  // 79 climbs one rung: shorter interval, more angles, then dense neighbourhoods. 99 holds; from
  // 100 on one rung is undone, last first, and a cost of 200 still undoes only one. With nothing
  // tracked, 100 changes nothing.
  for (auto [cost, tracked, interval, scan_effort, angles, dense] :
       {std::array{79, 1, 2, 100, 0, 0},
        {79, 1, 1, 1, 0, 0},
        {79, 1, 1, 1, 1, 0},
        {79, 1, 1, 1, 1, 1},
        {99, 1, 1, 1, 1, 1},
        {200, 1, 1, 1, 1, 0},
        {100, 1, 1, 1, 0, 0},
        {100, 0, 1, 1, 0, 0},
        {100, 1, 2, 100, 0, 0},
        {0, 0, 3, 100, 0, 0}}) {
    take(cost, 100);
    effort.FdScanControl(tracked, 1, settings, tuning);
    EXPECT_EQ((std::array<int, 4>{tuning.scan_interval, tuning.scan_effort, effort.extra_angles,
                                  tuning.dense_neighbourhoods}),
              (std::array{interval, scan_effort, angles, dense}));
  }
  // The last row had neither cost nor tracked faces: it ended the timing and brought the interval
  // back to its maximum of 3.
  EXPECT_FALSE(effort.timing_active);
}

}  // namespace
}  // namespace vxcam::face
