// Bursts from two cameras or of several exposures, and registration by matched corners.
#include "engines/superphoto/registration/stereo.h"

#include "engines/superphoto/registration/exposures.h"
#include "engines/superphoto/registration/feature_motion.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/engines/superphoto/registration/moved.h"
#include "tests/support/fault_injection.h"
#include "tests/support/measure.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;
using Frames = std::vector<TestPlane>;
using Ints = std::vector<int>;

// Solves whole bursts in which neighbouring frames may come from two cameras, then registers
// single frames by matched corners. Rig owns the frames, the tracker and the output arrays, and
// its burst refers to them, so what solveStereoMotions writes is read back from the rig's own
// members. Scenes are made by moving one textured plane by known motions, which the recovered
// grids must reproduce. A solve returns the index of the reference frame, or -1 on failure.
constexpr int kWidth = 512, kHeight = 384;
constexpr FbRect kMiddle{96, 72, 320, 240};
constexpr MotionSettings kExposures{.algorithm = _VDMULTISHOTALGORITH::kMultiExposure};

const TestPlane& Scene() {
  static const TestPlane scene = test::TexturedPlane(kWidth, kHeight, 21);
  return scene;
}

TestPlane Exposed(const TestPlane& frame, double gain) {
  // Values stop at 255, so a gain above 1 would lose highlights as a real exposure does.
  return TestPlane::Generate(frame.width(), frame.height(),
                             [&](int x, int y) { return std::min(frame.At(x, y) * gain, 255.0); });
}

// The scene's left part stands nearer to the cameras, and shifts further.
TestPlane WithParallax(float shift, int near_width) {
  TestPlane frame = Moved(Scene(), Shift(shift, 0));
  const FbRect near{0, 0, near_width, kHeight};
  CopyPlane(Moved(Scene(), Shift(shift, 16)).view().Crop(near), frame.view().Crop(near));
  return frame;
}

// Members are initialised in the order they are declared: `frames` must come before the sizes
// derived from it, and the arrays before the burst that refers to them. A copied rig would have a
// burst that still refers to the original's arrays.
struct Rig {
  Rig(Frames pictures, const MotionSettings& motion_settings)
      : frames(std::move(pictures)), settings(motion_settings) {}

  int Solve() { return solveStereoMotions(*tracker, settings, burst); }
  // Only the first mergeCount entries of `indices` are meaningful; they map a result slot to a
  // frame number.
  Ints Accepted() const { return {indices.begin(), indices.begin() + burst.mergeCount}; }

  const Frames frames;
  const MotionSettings settings;
  const size_t count = frames.size();
  const int width = frames[0].width(), height = frames[0].height();
  const int scale = vdGetMotionScale(width, height, settings.algorithm);
  const TrackerPtr tracker = vdCreateOFRegistration(width, height, true);
  const std::vector<ConstPlane> views{frames.begin(), frames.end()};
  std::vector<CellErrors> errors{count};
  std::vector<TransformGrid> inverse{count}, forward{count};
  // Parentheses matter here: braces would make a list holding the count instead of that many
  // zeros.
  Ints indices = Ints(count), same_camera = Ints(count);
  // One picture fewer than the frames, since the reference is not warped onto itself.
  Frames small{count - 1, TestPlane(width / scale, height / scale)}, raw = small;
  const std::vector<Plane> small_views{small.begin(), small.end()},
      raw_views{raw.begin(), raw.end()};
  StereoBurst burst{views,   0,           errors,      inverse,  forward,
                    indices, same_camera, small_views, raw_views};
};

TEST(Stereo, ChainsTheCamerasMotionToTheShake) {
  const Transform between = Shift(40, 6);
  const Transform turn{1, -0.02f, 6, 0.02f, 1, -6, 0, 0, 1};
  // Frames 0 and 1 form a pair, 2 and 3 another, and 4 stands alone. The second frame of a pair
  // adds the offset between the cameras, so frame 1 applies `turn` first and `between` after it.
  const Transform motions[] = {turn, between * turn, Transform::Identity(), between, Shift(-4, 2)};
  Frames frames;
  for (const Transform& motion : motions) frames.push_back(Moved(Scene(), motion));
  Rig rig(frames, {.threads = 2});
  rig.burst.stereoRefIndex = 2;
  ASSERT_EQ(rig.Solve(), 2);
  ASSERT_EQ(rig.Accepted(), (Ints{0, 1, 3, 4}));
  // Runs parallel to the accepted frames 0, 1, 3 and 4, of which 0 and 4 share the reference's
  // camera. The fifth entry is unused.
  EXPECT_EQ(rig.same_camera, (Ints{1, 0, 0, 1, 0}));
  for (int i = 0; i < 4; ++i) {
    // Cell 5 is the second column of the second row in a 4 by 4 grid of 128 by 96 pixel cells.
    // Slot `i` must be translated through `indices`, because the reference leaves a gap in the
    // numbering.
    EXPECT_LT(Miss(rig.forward[i][5], motions[rig.indices[i]], {128, 96, 128, 96}), 0.4) << i;
    EXPECT_LT(Miss(rig.inverse[i][5] * rig.forward[i][5], Transform::Identity(), kMiddle), 0.01);
    EXPECT_LT(rig.errors[i][5], 1);
  }
  // The largest shift to the right is 40 + 6 = 46 pixels, and what it pushes out of a frame is cut
  // from the right of the valid rectangle.
  EXPECT_NEAR(rig.burst.validRect.x1, kWidth - 50, 8);

  rig.burst.stereoRefIndex = 4;  // has no partner
  EXPECT_EQ(rig.Solve(), 4);
  EXPECT_EQ(rig.Accepted(), (Ints{0, 1, 2, 3}));
}

TEST(Stereo, BringsExposuresTogether) {
  const TestPlane shaken = Moved(Scene(), Shift(3, -2));
  Rig rig({Scene(), Moved(Scene(), Shift(20, 0)), Exposed(shaken, 0.5),
           Exposed(Moved(shaken, Shift(20, 0)), 0.7)},
          kExposures);
  ASSERT_EQ(rig.Solve(), 2);
  ASSERT_EQ(rig.Accepted(), (Ints{0, 1, 3}));
  // The warped frames must match the reference in brightness as well as position, although the
  // gains differ.
  for (const TestPlane& warped : rig.small) {
    EXPECT_LT(test::RmsDifference(warped.view().Crop(kMiddle), rig.frames[2].view().Crop(kMiddle)),
              2);
  }
  // The raw picture is aligned but keeps its own exposure, so frame 0 is compared with the shaken
  // scene before darkening.
  EXPECT_LT(test::RmsDifference(rig.raw[0].view().Crop(kMiddle), shaken.view().Crop(kMiddle)), 2);
}

TEST(Stereo, ChoosesTheReferenceByExposure) {
  const struct {
    Ints levels;
    int reference;
  } cases[] = {{{90, 60, 200, 60}, 1}, {{90, 250, 200, 60, 240}, 2}, {{253, 251, 9}, 1}};
  // Of three or five frames the one with the middle level is chosen: 251 among 9, 251 and 253. Of
  // the two frames at 60, the earlier wins.
  for (const auto& c : cases) {
    Frames frames;
    for (const int level : c.levels) frames.emplace_back(8, 8, level);
    Exposures exposures;
    ASSERT_TRUE(exposures.Measure(std::vector<ConstPlane>(frames.begin(), frames.end())));
    EXPECT_EQ(exposures.getReferenceFrameIndex(), c.reference);
  }
}

TEST(Stereo, DistrustsTheOtherCameraWhereItDisagrees) {
  Rig rig({Scene(), WithParallax(12, 200), Scene()}, {});
  ASSERT_EQ(rig.Solve(), 0);
  ASSERT_EQ(rig.Accepted(), (Ints{1, 2}));
  for (TestPlane& weights : rig.small) FillPlane(weights.view(), 1);
  // Uses the mask that the solve left in the burst and releases it. Only the other camera's frame
  // gains weight, and only at column 4 in the near part, not at column 120 beyond it.
  adjustWeightImagesWithInlierMask(rig.burst, rig.small_views, 5);
  EXPECT_EQ(rig.small[0].At(4, 48), 5);
  EXPECT_EQ(rig.small[0].At(120, 48), 1);
  EXPECT_EQ(rig.small[1].At(4, 48), 1);
  EXPECT_FALSE(rig.burst.motionMask);
}

TEST(Stereo, LeavesOutFramesThatAreUnmatchedOrTooFarOff) {
  const TestPlane flat(kWidth, kHeight, 70);
  Rig unmatched({Scene(), flat, flat}, {});
  EXPECT_EQ(unmatched.Solve(), 0);
  // The other camera's frame is dropped, while frame 2, from the reference's own camera, stays in
  // the list with kNoFitError.
  EXPECT_EQ(unmatched.Accepted(), Ints{2});
  EXPECT_EQ(unmatched.errors[0][0], kNoFitError);
  EXPECT_EQ(unmatched.burst.stereoModel.forward, Transform::Identity());

  Rig far({Scene(), Moved(Scene(), Shift(140, 0)), Scene()}, {});
  EXPECT_EQ(far.Solve(), 0);
  // The offset is measured correctly, and the frame is still left out because it is too large.
  EXPECT_NEAR(far.burst.stereoModel.forward[2], 140, 0.5);
  EXPECT_EQ(far.Accepted(), Ints{2});

  EXPECT_EQ(Rig({flat}, {}).Solve(), -1);
}

TEST(Stereo, SurvivesLackOfMemory) {
  Rig rig(Frames(3, test::TexturedPlane(48, 40, 1)), kExposures);
  // A single thread keeps the order of allocations the same from run to run, so that `nth` can
  // step through them.
  const ScopedThreadPool pool(1);
  int failures = 0;
  for (int nth = 0;; ++nth) {
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    const int reference = rig.Solve();
    if (!fault.struck()) break;
    // Some failed allocations are survived, so only the solves that give up are counted. The last
    // solve shows that earlier failures left nothing broken in the rig.
    failures += reference < 0;
  }
  EXPECT_GT(failures, 8);
  EXPECT_EQ(rig.Solve(), 0);
}

TEST(FeatureMotion, FindsTheDominantMotionAndMasksTheRest) {
  const TrackerPtr tracker = vdSetOFReference(Scene());
  TestPlane mask(kWidth, kHeight, 7);
  float error = -1;
  MotionPair motion;
  const auto solve = [&](const MotionSettings& settings, ConstPlane frame) {
    return SolveMotionWithRS(*tracker, settings, frame, mask, error, motion);
  };
  EXPECT_EQ(solve({.tolerateBadFrames = false}, Scene()), -1);

  EXPECT_EQ(solve(kExposures, TestPlane(kWidth, kHeight)), 0);
  // A blank frame is tolerated, but it is reported with an error of 99 and the mask keeps its old
  // contents.
  EXPECT_EQ(error, 99);
  EXPECT_EQ(mask.At(0, 0), 7);

  EXPECT_EQ(solve(kExposures, WithParallax(-30, 150)), 0);
  EXPECT_EQ(error, 0);
  EXPECT_LT(Miss(motion.forward, Shift(-30, 0), kMiddle), 0.3);
  // Column 80 lies in the near part, which departs from the dominant motion by 16 pixels
  // downwards; column 400 follows it.
  EXPECT_EQ(mask.At(80, 200), 16);
  EXPECT_EQ(mask.At(400, 200), 0);

  // The mask is full size for kExposures but a quarter of that for the default settings.
  mask = TestPlane(kWidth / 4, kHeight / 4);
  EXPECT_EQ(solve({}, Moved(Scene(), Shift(24, -8))), 0);
  EXPECT_LT(Miss(motion.inverse, Shift(-24, 8), kMiddle), 0.3);
}

}  // namespace
}  // namespace vxcam::superphoto
