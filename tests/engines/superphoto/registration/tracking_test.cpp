// Following points from frame to frame, and registering frames by them.
#include "engines/superphoto/registration/tracking.h"

#include "engines/superphoto/registration/global_motion.h"
#include "engines/superphoto/registration/median_flow.h"
#include "engines/superphoto/registration/point_patterns.h"
#include "tests/engines/superphoto/registration/moved.h"
#include "tests/support/fault_injection.h"
#include "tests/support/measure.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

// Follows points with a pyramid tracker and builds frame registration on top of it. Register runs
// the usual sequence: create a tracker, give it pyramid memory, prepare the reference, then
// estimate and warp the cells of a frame. Other tests call the stages alone: choosing points,
// tracking them, scoring them and taking the median flow of a box. The tracker carries state
// between calls, so its points, flow and settings must be set before the step that reads them.
constexpr int kWidth = 480, kHeight = 360;
constexpr FbRect kMiddle{60, 45, 360, 270};

const TestPlane& Scene() {
  static const TestPlane scene = test::TexturedPlane(kWidth, kHeight, 11);
  return scene;
}

struct Registered {
  // Refers to this object's own arrays, so an estimate that receives it fills them in place.
  CellMotions cells() { return {errors, inverse, forward}; }
  // Covers the count, errors, grids and picture, so one comparison can show that the thread count
  // changes nothing.
  bool operator==(const Registered&) const = default;

  int accepted = 0;
  CellErrors errors{};
  TransformGrid inverse{}, forward{};
  TestPlane small{kWidth / 4, kHeight / 4};
};

Registered Register(ConstPlane reference, ConstPlane frame, const MotionSettings& settings) {
  const TrackerPtr tracker = vdCreateOFRegistration(reference.width, reference.height, false);
  std::vector<uint8_t> memory(tracker->PyramidBytes());
  // The tracker works in this buffer, so it has to be supplied before the reference is prepared
  // and stay alive until the estimate returns.
  tracker->UsePyramidMemory(memory.data());
  EXPECT_TRUE(vdPrepareReferenceTracking(reference, *tracker, settings));
  Registered out;
  out.accepted = vdEstimateCellMotion(*tracker, settings, frame, out.small, {}, out.cells());
  return out;
}

TEST(CellMotion, RecoversAShakeDespiteNoiseAndAMovingObject) {
  TestPlane frame = Moved(Scene(), kShake);
  // Pastes an unshaken piece of the scene 20 pixels to the right, as an object with a motion of
  // its own. It straddles cells 5, 6, 9 and 10, which must still recover the shake.
  CopyPlane(Scene().view().Crop({200, 150, 70, 70}), frame.view().Crop({220, 150, 70, 70}));
  test::AddNoise(frame, 4, 1);
  // Warps the same noisy frame by the true motion. The noise is then equal in both pictures, and
  // the difference comes from the estimated motion alone.
  Registered ideal{.forward = UniformGrid(kShake)};
  for (Transform& inverse : ideal.inverse) vdInvert3x3(kShake, inverse);
  vdWarpFrameByCells(*vdSetOFReference(Scene()), {}, frame, ideal.small, ideal.cells());

  for (const bool coarse : {true, false}) {
    const Registered out = Register(Scene(), frame, {.coarseTracking = coarse});
    EXPECT_EQ(out.accepted, kGridCells);
    for (int i = 0; i < kGridCells; ++i) {
      // Each cell is judged over its own area: cell 6 starts at (240, 90).
      EXPECT_LT(Miss(out.forward[i], kShake, {i % 4 * 120, i / 4 * 90, 120, 90}), 0.5) << i;
    }
    // Leaves out the rim of the 120 by 90 picture, where the shake calls for pixels from outside
    // the frame.
    constexpr FbRect kCovered{4, 4, 110, 80};
    EXPECT_LT(
        test::RmsDifference(out.small.view().Crop(kCovered), ideal.small.view().Crop(kCovered)), 1);
    EXPECT_EQ(Register(Scene(), frame, {.coarseTracking = coarse, .threads = 3}), out);
    EXPECT_EQ(test::Checksum(out.small), coarse ? 1280849437u : 4065489150u)
        << "differs between machines";
  }
}

TEST(CellMotion, FeaturelessFramesAreRefusedOrLeftInPlace) {
  const TestPlane flat(kWidth, kHeight, 90);
  // Without tolerance, a flat picture is refused whether it is the reference or the frame. With
  // it, no cell is accepted, and the frame is copied in place under the identity.
  EXPECT_EQ(Register(flat, Scene(), {.tolerateBadFrames = false}).accepted, -1);
  EXPECT_EQ(Register(Scene(), flat, {.tolerateBadFrames = false}).accepted, -1);
  const Registered out = Register(Scene(), flat, {});
  EXPECT_EQ(out.accepted, 0);
  EXPECT_EQ(out.errors[5], kNoFitError);
  EXPECT_EQ(out.forward, UniformGrid(Transform::Identity()));
  EXPECT_EQ(out.small.At(60, 45), 90);

  // Sizes too small or narrow for a normal pyramid; the calls only have to finish.
  for (const auto& [width, height] : {std::pair(1, 1), {5, 3}, {34, 34}, {700, 2}, {3, 700}}) {
    const TestPlane odd = test::RandomPlane(width, height, 1);
    Register(odd, Scene(), {});
    Register(odd, odd, {.coarseTracking = false});
  }
}

TEST(CellMotion, SizeRules) {
  using enum _VDMULTISHOTALGORITH;
  // For kMultiExposure the width sets the level: 4000 gives 0 and 4001 gives 1. The height sets
  // the scale: 1280 gives 1, 1281 gives 2 and 2561 gives 4.
  const struct {
    _VDMULTISHOTALGORITH algorithm;
    int width, height, level, scale;
  } cases[] = {{kSuperPhoto, 2000, 5000, -1, 4},   {kSuperPhoto, 4000, 3000, 0, 4},
               {kMultiExposure, 4001, 1280, 1, 1}, {kMultiExposure, 2001, 1281, 0, 2},
               {kMultiExposure, 4000, 2561, 0, 4}, {kCoarseMotion, 800, 1001, 0, 4},
               {kCoarseMotion, 2500, 4001, 2, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(vdGetDetectionLevel(c.width, c.height, c.algorithm), c.level) << &c - cases;
    EXPECT_EQ(vdGetMotionScale(c.width, c.height, c.algorithm), c.scale) << &c - cases;
  }
  for (const auto& [width, levels] : {std::pair(8, 2), {640, 5}, {4000, 8}, {8192, 8}}) {
    EXPECT_EQ(vdCreateOFRegistration(width, 8, false)->numLevels, levels);
  }
}

TEST(Tracking, CreationReportsLackOfMemory) {
  // Scene() builds its plane on first use, so it is fetched before the fault is armed; otherwise
  // the failure could strike the scene instead of the tracker.
  const TestPlane& scene = Scene();
  for (const int nth : {0, 1}) {
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    EXPECT_EQ(vdSetOFReference(scene), nullptr);
  }
}

// The most contrast there can be, which makes the largest sums there can be.
TEST(Tracking, StripesOfFullContrastDoNotOverflow) {
  // The stripes run vertically and swap colours below row 36. Without that edge near the point,
  // movement along the stripes could not be measured.
  const TestPlane stripes = TestPlane::Generate(
      64, 64, [](int x, int y) { return ((x & 2) != 0) != (y > 36) ? 255 : 0; });
  const TestPlane frame = Moved(stripes, Shift(0.25, 0));
  // One point in the picture, one outside it and one that is not a number; the last two must have
  // their status cleared.
  const ImagePoint sources[] = {{32, 32}, {-9, 5}, {NAN, 1e30f}};
  ImagePoint targets[3];
  uint8_t status[] = {1, 1, 1};
  vdTrackPyramidLK({stripes}, {frame}, 0, {}, {sources, targets, status}, {});
  EXPECT_EQ(std::vector(status, status + 3), (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_LT((targets[0] - ImagePoint{32.25, 32}).Length(), 0.1);
}

TEST(Tracking, FollowsPointsUpToTheBorderOnAnyThreads) {
  const TestPlane frame = Moved(Scene(), Shift(-45, 0));
  const TrackerPtr tracker = vdSetOFReference(Scene());
  // The guess leaves only 5 of the 45 pixels to be found.
  tracker->initialFlow = {-40, 0};
  tracker->selectRing = true;
  // Points start at x = 52 so that, moved 45 to the left, they land no closer to the border than 7
  // pixels.
  vdTrackPoints(*tracker, {52, 7, 472, 352}, {90, 40, 440, 320}, frame, tracker->initialFlow, 1);
  EXPECT_GT(tracker->pointCount, 400);
  for (int i = 0; i < tracker->pointCount; ++i) {
    EXPECT_LT((tracker->trackedPoints[i] - tracker->refPoints[i] - ImagePoint{-45, 0}).Length(), 1);
  }

  const PointList<ImagePoint> expected = tracker->trackedPoints;
  // Wipes points 0 to 9, then has five tasks restore two each through inclusive ranges such as {4,
  // 5}. The ranges do not overlap, so three workers can share the tracker, and the results must
  // equal the first run exactly.
  std::fill_n(tracker->trackedPoints.begin(), 10, ImagePoint{});
  vdCreateTrackWorkers(3)->Run(5, [&](int i) {
    vdTrackPointsWorker(*tracker, {2 * i, 2 * i + 1}, tracker->initialFlow);
  });
  EXPECT_EQ(tracker->trackedPoints, expected);
}

TEST(Tracking, CarriesPointsFromFrameToFrame) {
  const TestPlane second = Moved(Scene(), Shift(3, 0)), third = Moved(Scene(), Shift(3, 5));
  const TrackerPtr tracker = vdSetOFReference(Scene());
  tracker->refillRandom = true;
  vdTrackOFFrame(*tracker, second, 1);
  ASSERT_GT(tracker->pointCount, 100);
  // Copied before the advance, which turns the tracked points into the starting points for the
  // next frame.
  const ImagePoint carried = tracker->trackedPoints[0];
  tracker->numCarriedPoints = 15;
  vdAdvanceOFFrame(*tracker);
  EXPECT_EQ(tracker->refPoints[0], carried);
  // Measured from the second frame, not the first: (3, 5) less (3, 0) leaves (0, 5).
  EXPECT_LT(Miss(vdTrackOFFrameAndFit(*tracker, third, 2).forward, Shift(0, 5), kMiddle), 0.1);
  EXPECT_GT(tracker->pointCount, 50);
  EXPECT_LE(tracker->pointCount, 90);
}

TEST(Tracking, Scores) {
  const TestPlane image = test::RandomPlane(11, 12, 1);
  const TestPlane negative =
      TestPlane::Generate(11, 12, [&](int x, int y) { return 255 - image.At(x, y); });
  // An 11 pixel patch centred at x = 5 just fits an 11 pixel width. Positions lose their fraction,
  // so 5.9 still fits, while 4.9 becomes 4, reaches column -1 and scores 0.
  EXPECT_NEAR(vdPatchNCC(image, image, {5, 6}, {5.9f, 6}, 11), 1, 1e-3);
  EXPECT_NEAR(vdPatchNCC(image, negative, {5, 5}, {5, 5}, 11), -1, 1e-3);
  EXPECT_EQ(vdPatchNCC(image, image, {5, 5}, {4.9f, 5}, 11), 0);
  // A patch with hardly any contrast scores 0 instead of a ratio of tiny numbers.
  EXPECT_EQ(vdPatchNCC(image, test::RandomPlane(11, 11, 1, 200, 201), {5, 5}, {5, 5}, 11), 0);
  // The way back ends a quarter of a pixel off, which counts as no error.
  EXPECT_EQ(vdForwardBackwardError({10, 10}, {12.25, 10}, {9.75, 10}), 0);
}

TEST(PointPatterns, CoverTheirShapes) {
  PointList<ImagePoint> points;
  const auto extent = [&](int count) {
    const auto [left, right] =
        std::ranges::minmax(std::span(points).first(count), {}, &ImagePoint::x);
    const auto [top, bottom] =
        std::ranges::minmax(std::span(points).first(count), {}, &ImagePoint::y);
    return std::array{count, int(left.x), int(right.x), int(top.y), int(bottom.y)};
  };
  constexpr _VDRect kRect{0, 0, 99, 49};
  // A 15 by 15 grid that keeps a tenth of the rectangle free on each side. The random choice keeps
  // a similar margin and cuts a request for 2000 points to 1000.
  EXPECT_EQ(extent(vdSelectGridPoints(kRect, points)), (std::array{225, 10, 89, 5, 44}));
  EXPECT_EQ(extent(vdSelectRandomPoints(kRect, points, 0, 2000)),
            (std::array{1000, 10, 88, 5, 43}));
  // A rectangle of one pixel must still yield the requested points, all in the same place.
  EXPECT_EQ(extent(vdSelectRandomPoints({4, 4, 4, 4}, points, 0, 3)), (std::array{3, 4, 4, 4, 4}));
  EXPECT_EQ(extent(vdSelectRingPoints(kRect, {20, 10, 80, 40}, points)),
            (std::array{640, 0, 99, 0, 49}));
  for (const auto [x, y] : std::span(points).first(640))
    EXPECT_FALSE(x > 20 && x < 80 && y > 10 && y < 40);
  // Fills the whole list with equal steps: 999 steps of (1, 2) lead from (1, 2) to (1000, 2000).
  vdSamplePointsOnSegmentInt({1, 2}, {1000, 2000}, points);
  EXPECT_EQ(points[1], (ImagePoint{2, 4}));
  EXPECT_EQ(points.back(), (ImagePoint{1000, 2000}));
}

TEST(MedianFlow, PredictsABoxFromTheTrustedPoints) {
  const TrackerPtr tracker = vdCreateOFRegistration(640, 480, false);
  for (int i = 0; i < 60; ++i) {
    tracker->refPoints[i] = {float(i), 0};
    tracker->trackedPoints[i] = {1.5f * float(i), 4};
    // Point 57 fails on its correlation, 58 and 59 on their forward-backward error, which leaves
    // points 0 to 56.
    tracker->ncc[i] = i == 57 ? 0.89f : 0.95f;
    tracker->fbError[i] = i > 57 ? 0.6f : 0.1f;
  }
  const BoxMotion moved = vdPredictBoxMedianFlow(*tracker, {100, 100, 139, 119}, 60);
  EXPECT_EQ(tracker->pointCount, 57);
  // Point i moves by (i / 2, 4), and the median of 0 to 56 is 28, hence 14.
  EXPECT_EQ(moved.shift, (ImagePoint{14, 4}));
  const auto [x0, y0, x1, y1] = moved.box;
  // The points spread by 1.5, so the 40 pixel width grows by 10 on either side. The same 10 is
  // added above and below: the left edge is 100 - 10 + 14 = 104, the top 100 - 10 + 4 = 94.
  EXPECT_EQ((std::array{x0, y0, x1, y1}), (std::array{104, 94, 163, 133}));

  const MotionStatistics statistics = vdGetMotionStatistics(*tracker);
  EXPECT_FLOAT_EQ(statistics.magnitude, std::sqrt(14.0f * 14 + 4 * 4));
  // Distances from the median flow run from 0 to 14 in steps of a half, twice each except 0, and
  // add up to 406.
  EXPECT_FLOAT_EQ(statistics.meanResidual, 406.0f / 57);
  // A tenth of 57 points is 5.7. The six largest squared distances are summed but divided by 5.7,
  // not by 6.
  EXPECT_FLOAT_EQ(statistics.topResidual, 2 * (14 * 14 + 13.5f * 13.5f + 13 * 13) / 5.7f);

  // With no point left to trust, the box comes back unchanged and the flow is marked unknown.
  tracker->ncc.fill(0.6f);
  EXPECT_EQ(vdPredictBoxMedianFlow(*tracker, {1, 2, 3, 4}, 57).box.x1, 3);
  EXPECT_EQ(tracker->medianFlow, kUnknownFlow);
  EXPECT_EQ(vdGetMotionStatistics(*tracker).topResidual, 0);
}

TEST(MedianFlow, TracksABox) {
  const ImagePoint shift =
      vdTrackBoxMedianFlow(Scene(), Moved(Scene(), Shift(6, -9)), {100, 100, 250, 200}, {}).value();
  EXPECT_LT((shift - ImagePoint{6, -9}).Length(), 0.05);
}

TEST(GlobalMotion, WarpsCellsAndMarksWhatIsLeftOut) {
  const TrackerPtr tracker = vdSetOFReference(Scene());
  const TestPlane frame = Moved(Scene(), Shift(16, 0)), flat(kWidth, kHeight, 9);
  Registered out;
  TestPlane mask = out.small;
  const auto run = [&](ConstPlane image) {
    return vdRegisterAndWarpCells(*tracker, image, out.small, mask, out.cells(), kWidth, kHeight,
                                  1);
  };
  EXPECT_EQ(run(frame), kGridCells);
  constexpr FbRect kInner{2, 2, 110, 85};
  EXPECT_LT(
      test::RmsDifference(out.small.view().Crop(kInner), tracker->reference.Halved(2).Crop(kInner)),
      1.5);
  // Column 114 stands for 456, which shifts to 472 and is inside the 480 pixel frame; 117 stands
  // for 468 and shifts to 484, so it is marked.
  EXPECT_EQ(mask.At(114, 40), 0);
  EXPECT_EQ(mask.At(117, 40), 1);

  // With no error allowed, the cells are refused one and all, and a refused grid shows -1 in its
  // last element. A featureless frame fails as a whole instead.
  tracker->errorFactor = 0;
  EXPECT_EQ(run(frame), 0);
  EXPECT_EQ(out.inverse[3](2, 2), -1);
  EXPECT_EQ(run(flat), -1);
}

}  // namespace
}  // namespace vxcam::superphoto
