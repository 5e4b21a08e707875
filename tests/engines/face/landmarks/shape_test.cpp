// Whole shapes: their layouts, models, placement, patches and tracking.
#include "engines/face/landmarks/area_shrink.h"
#include "engines/face/landmarks/coarse_level.h"
#include "engines/face/landmarks/fine_levels.h"
#include "engines/face/landmarks/patch.h"
#include "engines/face/landmarks/tracking.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::face::landmarks {
namespace {

using test::TestPlane;

const Level1Model& kLevel1 = kTrainedModel.level1;

// Places the shape as a fit would start it. FfdInitFaceShape also writes the roll and the
// rectangle into the face's description, which is why tests can read them from the result.
FfdFace PlacedFace(FfdFaceInput input) {
  FfdFace face = {input};
  const Placement placement = FfdInitFaceShape(face, kLevel1.base_shapes, true);
  face.cache = {placement.angle, FfdPlaceShape(placement)};
  return face;
}

TEST(Shape, TheCoarseLayoutKeepsTheMeanFace) {
  const Shape shape = PlacedFace({.eyes = {{200, 200}, {300, 200}}}).cache.shape;
  // Going down to 37 points and back loses detail, so each landmark may shift, but by less than 10
  // pixels with the eyes 100 apart.
  const Shape expanded = ExpandShape37(FfdReduceShape37(shape));
  for (int i = 0; i < kLandmarkCount; ++i)
    EXPECT_LT(Length(expanded[i] - shape[i]), 10 * 1024) << i;
}

TEST(ShapeModel, KeepsOnlyWhatItsVectorsSpan) {
  // Two points; the first vector moves both along x, the second parts them along y.
  const ShapeModelTable<2, 2> model = {
      {65536, 3 * 65536, 0, 0, /**/ 46341, 46341, 0, 0, /**/ 0, 0, 46341, -46341}};
  const Point expected[][2] = {
      {{1024, 0}, {3072, 0}}, {{1224, 0}, {3272, 0}}, {{1224, 300}, {3272, -300}}};
  for (const int vectors : {0, 1, 2}) {
    Point points[] = {{1124, 700}, {3372, 100}};
    // Coordinates are in 1/1024 pixel and the table in 1/65536, with 46341 standing for one over
    // the root of two. The points are 100 and 300 off the mean across, so the first vector gives
    // both 200. Down they are 700 and 100 off: the second vector keeps the 300 either way, and the
    // 400 they share is lost.
    FfdRegularizePart(model, points, vectors);
    EXPECT_TRUE(std::ranges::equal(points, expected[vectors])) << vectors;
  }
}

TEST(ShapeModel, DampsAgainstThePreviousCoefficientsThenClamps) {
  using Values = std::array<int32_t, 4>;
  const Values limits = {1000, 1000, 1000, 50};
  // In the first case 180 goes halfway back to 100, and 40 halfway to 0. 150 is more than a third
  // of 90 away from it, so it gets a third of the way, to 110. -70 is close enough to -60 to pass,
  // and is then clamped to -50. In the last case the first previous coefficient is 0, which
  // switches the damping off.
  const std::pair<Values, Values> cases[] = {{{100, 0, 90, -60}, {140, 20, 110, -50}},
                                             {{150, 30, 120, 0}, {180, 40, 150, -23}},
                                             {{0, 5, 90, 0}, {180, 40, 150, -50}}};
  for (const auto& [previous, expected] : cases) {
    // Built anew for each case, because the call changes the values in place.
    Values values = {180, 40, 150, -70};
    RestrainCoefficients({limits, previous, 3}, values);
    EXPECT_EQ(values, expected);
  }
}

TEST(Placement, PutsTheEyesAndMouthWhereTheyWereGiven) {
  const std::pair<FfdFaceInput, int> cases[] = {
      {{.eyes = {{100, 200}, {160, 200}}, .mouth = {130, 280}}, 0},
      {{.eyes = {{200, 100}, {200, 160}}, .mouth = {120, 130}}, 90},
      {{.eyes = {{160, 200}, {100, 200}}, .mouth = {130, 150}}, 180}};
  for (const auto& [input, roll] : cases) {
    const FfdFace face = PlacedFace(input);
    EXPECT_EQ(face.description.roll, roll);
    // The eyes are 60 pixels apart in all three cases, and the rectangle is 2.2 times as wide.
    EXPECT_EQ(face.description.rect.width, 132);
    for (const int eye : {0, 1})
      EXPECT_LE(Length(WholePixels(EyeCentre(face.cache.shape, eye)) - GivenPixel(input.eyes[eye])),
                2);
    EXPECT_LE(Length(WholePixels(Centroid(kLips.Of(face.cache.shape))) - GivenPixel(input.mouth)),
              2);
  }
  // With no eyes given, the angle comes from the roll, wrapped into one turn: -30 degrees becomes
  // 330, times 128.
  EXPECT_EQ(PlacedFace({.rect = {0, 0, 99, 99}, .roll = -30}).cache.angle, 42240);
}

TEST(Placement, APositiveYawTurnsTheNoseLeft) {
  FfdFace face = {{.eyes = {{100, 200}, {200, 200}}}, {20, 0}};
  const Shape shape = FfdPlaceShape(FfdInitFaceShape(face, kLevel1.base_shapes, true));
  // The eyes' middle is at column 150, so the base of the nose must be more than 5 pixels to the
  // left of it.
  EXPECT_LT(WholePixels(shape[29]).x, 145);
}

TEST(ShrinkByArea, GivesTheMeanOfEachArea) {
  // Fine; coarse for want of a vertical factor; coarse for a large factor.
  for (const auto [width, height] : {Point{15, 18}, {18, 6}, {102, 105}}) {
    const TestPlane source = test::RandomPlane(width, height, 3);
    TestPlane shrunk(6, 6);
    ShrinkByArea(source, shrunk);
    for (int i = 0; i < 36; ++i) {
      double mean = 0;
      // Splits each source pixel into 6 by 6 parts, so that an area has whole borders. With a
      // width of 15, the first area takes parts 0 to 14: columns 0 and 1 and half of column 2.
      for (int y = i / 6 * height; y < (i / 6 + 1) * height; ++y) {
        for (int x = i % 6 * width; x < (i % 6 + 1) * width; ++x) mean += source.At(x / 6, y / 6);
      }
      EXPECT_NEAR(shrunk.At(i % 6, i / 6), mean / (width * height), 1.5) << width << " " << i;
    }
  }
}

TEST(Patch, CropsASquareThatGrowsTowardTheChin) {
  FfdFace face;
  face.cache.shape.fill(Point{100, 200} * 1024);
  face.cache.shape[7] = Point{159, 239} * 1024;
  // Captures the face by reference, so the changes to its angle and roll below take effect in the
  // next call.
  const auto xform = [&](int level) {
    return FfdPatchXform::For(face, kPatchLayouts[level - 1], kLevel1.reference);
  };
  // The points span 60 by 40 pixels, and the crop's side is twice the longer one. Its centre is at
  // row 230, 10 below the middle of the points. Upside down, the chin is above, so the centre goes
  // to 210 and the top to 150.
  EXPECT_EQ(xform(1)->crop, (FbRect{70, 170, 120, 120}));
  // 120 pixels onto a patch of 96 is a factor of 1.25, or 1280 / 1024.
  EXPECT_EQ(xform(1)->scale, 1280);
  // Level 2 has a patch of 128 pixels, more than the 120 of the crop, so this face is too small
  // for it.
  EXPECT_FALSE(xform(2));
  face.cache.angle = 180 * 128;
  EXPECT_EQ(xform(1)->crop.y, 150);
  // Both 45 and -45 still count as upright, and the bounds are the same on either side.
  const int turns[][2] = {{45, 0},   {46, 1},   {135, 1}, {136, 2},
                          {-136, 2}, {-135, 3}, {-46, 3}, {-45, 0}};
  for (const auto& [roll, count] : turns) {
    face.description.roll = roll;
    EXPECT_EQ(xform(1)->quarter_turns, count) << roll;
  }
}

TEST(Patch, PixelsAndPointsGoTheSameWayAndPointsComeBack) {
  // The last two reach over the image's border; the very last needs no shrinking.
  const FfdFaceInput inputs[] = {{.eyes = {{100, 110}, {140, 120}}},
                                 {.eyes = {{130, 100}, {120, 140}}},
                                 {.eyes = {{140, 130}, {100, 125}}},
                                 {.eyes = {{30, 60}, {35, 20}}},
                                 {.eyes = {{20, 20}, {40, 20}}, .mouth = {30, 44}}};
  // The slopes across and down differ, so swapped axes would show. The brightest pixel is 249,
  // which still fits a byte.
  const auto ramp = TestPlane::Generate(250, 250, [](int x, int y) { return (2 * x + y) / 3; });
  for (const FfdFaceInput& input : inputs) {
    const FfdFace face = PlacedFace(input);
    FacePatch patch;
    ASSERT_EQ(
        FfdNormalizeFacePatch(SystemHeap(), face, ramp, kPatchLayouts[0], kLevel1.reference, patch),
        kFbOk);
    // Comparing addresses picks out the last input, the one whose scale is exactly one.
    EXPECT_EQ(patch.xform.scale == kOneQ10, &input == std::end(inputs) - 1);
    const Shape back = FfdMapShapeBack(patch.points, patch.xform);
    for (int i = 0; i < kJaw.first; ++i) {
      const Point in_image = WholePixels(face.cache.shape[i]),
                  in_patch = WholePixels(patch.points[i]);
      // The reference is in 1/65536 pixel, so dividing by 64 brings it to the 1/1024 of the
      // points.
      EXPECT_LT(Length(patch.points[i] - kLevel1.reference[i] / 64), 3 * 1024);
      EXPECT_NEAR(patch.pixels.view().At(in_patch.x, in_patch.y), ramp.At(in_image.x, in_image.y),
                  3);
      EXPECT_LT(Length(back[i] - face.cache.shape[i]), 200);
    }
  }
}

TEST(Level1, UndoesARegressionThatLeavesThePatch) {
  const auto model = std::make_unique<Level1Model>(kLevel1);
  // Weights this large throw the points out of the patch. The trained model is constant, so a copy
  // is spoilt.
  std::ranges::fill(model->joint_a, 1000);
  FfdFace face = {{.eyes = {{1, 1}, {30, 1}}}};
  // Not zero, so that the check at the end proves the score was reset.
  face.cache.score = 5;
  Shape points = kLevel1.reference;
  for (Point& p : points) p = p / 64;
  // What comes back is the start after its passage through the 37 points, not the start itself.
  const Shape expected = ExpandShape37(FfdReduceShape37(points));
  FfdFitLevel1(face, *model, test::RandomPlane(96, 96, 4), points, 0, false);
  EXPECT_EQ(points, expected);
  EXPECT_EQ(face.cache.score, 0);
}

// Models under which a shape stays where it starts but for one point, which only the linear step
// moves: every mean is the start, and the one model with vectors spans that point alone.
struct FineLevel {
  static constexpr Point kTested = {40, 40};  // in patch pixels; the other points are at (80, 80)

  // The patch is flat but for one dark pixel. A block begins 5 pixels left of and above its point,
  // so that pixel is at (0, 1) in the tested point's block.
  explicit FineLevel(int patch_side) : patch(patch_side, patch_side, 50) {
    start.fill(Point{80, 80} * kOneQ10);
    // All of the tested point's gradient falls into one bin of its block.
    patch.At(kTested.x - 5, kTested.y - 4) = 0;
  }

  // Vectors `vector` and `vector + 1` move point `moved` of the part across and down.
  template <int kPoints, int kVectors>
  void Hold(ShapeModelTable<kPoints, kVectors>& table, Part part, int moved = -1, int vector = 0) {
    std::ranges::fill(table.values, 0);
    for (int i = 0; i < kPoints; ++i) {
      table.values[i] = start[part.first + i].x * 64;
      table.values[kPoints + i] = start[part.first + i].y * 64;
    }
    if (moved < 0) return;
    // The mean fills the first 2 * kPoints values, so vector 0 begins right after it. In each
    // vector the weights across come before those down.
    table.values[2 * kPoints * (vector + 1) + moved] = kOneQ16;
    table.values[2 * kPoints * (vector + 2) + kPoints + moved] = kOneQ16;
  }

  // A step across that is just over `limit`, and a small one down that no limit cuts.
  Point Regress(PointRegressor& regressor, int point, int32_t limit) {
    const Descriptor descriptor = DescribePoint(patch, start[point], KernelOf(point));
    const int bin = int(std::ranges::max_element(descriptor) - descriptor.begin());
    // Rounds down and adds one to get just past the limit. For a bin of 65535 and a limit of 5120
    // the weight is 80 + 1, and the step is 5183.
    regressor.x[bin] = int16_t(limit * kOneQ10 / descriptor[bin] + 1);
    regressor.y[bin] = -5;
    const Point step = {regressor.x[bin] * descriptor[bin] >> 10,
                        regressor.y[bin] * descriptor[bin] >> 10};
    EXPECT_TRUE(step.x > limit && step.x < limit + kOneQ10 / 8) << step.x;
    return step;
  }

  test::TestHeap heap;
  TestPlane patch;
  Shape start;
};

TEST(FineLevels, EachLevelCutsTheLinearStepAtItsOwnLimit) {
  constexpr int kBrowPoint = 1;  // in no part model of levels 2 and 3
  constexpr int kEyePoint = kEyes.first;
  for (const int level : {2, 3, 4}) {
    SCOPED_TRACE(level);
    FineLevel fit(level == 2 ? 128 : level == 3 ? 192 : 320);
    const int tested = level == 4 ? kEyePoint : kBrowPoint;
    // Set before the models are filled, since their means are copied from the start.
    fit.start[tested] = FineLevel::kTested * kOneQ10;
    Shape points = fit.start;
    Shape expected = fit.start;
    const int32_t limit = (level == 2 ? 5 : level == 3 ? 6 : 3) * kOneQ10;
    const auto cut = [&](Point step) {
      // The step is taken off, as in RegressPoint, and only its part across can reach the limit.
      expected[tested] = expected[tested] - Point{std::min(step.x, limit), step.y};
    };
    if (level == 2) {
      // Value-initialised, so the regressors of the other points are zero and leave them in place.
      const auto model = std::make_unique<Level2Model>();
      fit.Hold(model->shape, {0, kLandmarkCount}, tested);
      fit.Hold(model->eyes, kEyes);
      fit.Hold(model->lips, kLips);
      // Opens the clamp on the coefficients, so that the linear step's own limit is the one that
      // shows.
      std::ranges::fill(model->limits, INT32_MAX);
      cut(fit.Regress(model->points.regressors[tested], tested, limit));
      FfdFitLevel2(&fit.heap, *model, fit.patch, points, {});
    } else if (level == 3) {
      const auto model = std::make_unique<Level3Model>();
      fit.Hold(model->shape, {0, kLandmarkCount}, tested);
      fit.Hold(model->eyes, kEyes);
      fit.Hold(model->lips, kLips);
      fit.Hold(model->nose, kNose);
      std::ranges::fill(model->limits, INT32_MAX);
      cut(fit.Regress(model->points.regressors[tested], tested, limit));
      FfdFitLevel3(&fit.heap, *model, fit.patch, points);
    } else {
      const auto model = std::make_unique<Level4Model>();
      // Counted from the part's first point here, while the whole-shape models above count from
      // landmark 0.
      fit.Hold(model->eyes, kEyes, tested - kEyes.first);
      fit.Hold(model->lips, kLips);
      cut(fit.Regress(model->regressors[0], tested, limit));
      FfdFitLevel4(&fit.heap, *model, fit.patch, points);
    }
    EXPECT_EQ(points, expected);
  }
}

// Level 2 damps the shape against the last image's coefficients when it tracks: by a half for
// the first two and by a third for the rest.
TEST(FineLevels, TrackingDampsTheShapeByAThird) {
  FineLevel fit(128);
  constexpr int kTested = 1;
  constexpr int kVector = 5;
  const auto model = std::make_unique<Level2Model>();
  fit.Hold(model->shape, {0, kLandmarkCount}, kTested, kVector);
  fit.Hold(model->eyes, kEyes);
  fit.Hold(model->lips, kLips);
  std::ranges::fill(model->limits, INT32_MAX);
  // Coefficients are in 1/65536 pixel, 64 to each 1/1024. Without a previous image the 150 is
  // therefore cut to 125.
  model->limits[kVector] = 125 * 64;
  // The first coefficient must not be zero, or the previous ones would be ignored.
  int32_t previous[24] = {1};
  previous[kVector] = 90 * 64;
  // From 90 to 150 / 1024 pixel: more than a third of 90, so a third of the way, to 110.
  for (auto [last, moved] : {std::pair<std::span<const int32_t>, int>{previous, 110}, {{}, 125}}) {
    Shape points = fit.start;
    points[kTested].x += 150;
    FfdFitLevel2(&fit.heap, *model, fit.patch, points, last);
    EXPECT_EQ(points[kTested].x - fit.start[kTested].x, moved);
  }
}

TEST(Tracking, FollowsEyesThatHaveDriftedFarEnough) {
  const std::pair<Point, Point> cases[] = {{{6, 4}, {0, 0}},
                                           {{4, 6}, {4, 6}},
                                           {{-8, 4}, {-8, 0}},
                                           {{3, 10}, {0, 0}},
                                           {{3, 12}, {0, 12}}};
  for (const auto& [drift, expected] : cases) {
    // Both eyes drift alike and the whole shape sits in one spot, so the drift is a plain shift
    // without a turn.
    FfdFace face = {{.eyes = {{50 + drift.x, 50 + drift.y}, {50 + drift.x, 50 + drift.y}}}};
    face.cache.shape.fill(Point{50, 50} * 1024);
    EXPECT_EQ(FollowEyes(face, 640, 480), expected != Point{});
    // One landmark stands for the shape, which must shift as a whole. A drift can be followed on
    // one axis alone: (-8, 4) becomes (-8, 0).
    EXPECT_EQ(WholePixels(face.cache.shape[40]), (Point{50, 50} + expected));
  }
}

TEST(Tracking, TakesBackSmallAndIncoherentMotions) {
  struct Case {
    const char* what;
    Part part;
    Point step;  // of the part, in pixels; its first point goes the other way on `split` axes
    Point split;
    Point kept;  // of its last point
    Point right_eye = {};
    int score = 900;
  };
  // A jaw that moves 2 pixels is put back, but a mouth is not, even when its points disagree. An
  // eye is judged together with the other one: 4 and 3 pixels the same way are kept, 7 against 3
  // are not, and opposite vertical moves pass as a roll. A score of 1301 undoes even 9 pixels.
  const Case cases[] = {{"small", kBrow[0], {1, 1}, {}, {}},
                        {"coherent", kBrow[0], {3, 3}, {}, {3, 3}},
                        {"split across", kBrow[1], {3, 3}, {1, 0}, {0, 3}},
                        {"split but large", kNose, {4, 4}, {1, 1}, {4, 4}},
                        {"mouth", kMouth, {2, 0}, {1, 0}, {2, 0}},
                        {"jaw", kJaw, {2, 0}, {}, {}},
                        {"eyes together", kEye[0], {4, 0}, {}, {4, 0}, {3, 0}},
                        {"eyes apart", kEye[0], {-4, 0}, {}, {}, {3, 0}},
                        {"one eye much faster", kEye[0], {7, 0}, {}, {}, {3, 0}},
                        {"head rolling", kEye[0], {0, -4}, {}, {0, -4}, {0, 3}},
                        {"face lost", kJaw, {9, 9}, {}, {}, {}, 1301}};
  const Shape previous = PlacedFace({.eyes = {{200, 200}, {300, 200}}}).cache.shape;
  for (const Case& c : cases) {
    FfdFaceCache cache = {.angle = EyeLineAngle(previous), .shape = previous, .score = c.score};
    for (Point& p : c.part.Of(cache.shape)) p += c.step * 1024;
    for (Point& p : kEye[1].Of(cache.shape)) p += c.right_eye * 1024;
    // The first point has already moved by one step, so taking off two leaves it one step the
    // other way.
    cache.shape[c.part.first] += Point{c.step.x * c.split.x, c.step.y * c.split.y} * -2048;
    SteadyShape(cache, previous, 640);
    // Looks at the last point, because the first may have been sent the other way.
    EXPECT_EQ(c.part.Of(cache.shape).back() - c.part.Of(previous).back(), c.kept * 1024) << c.what;
  }
}

}  // namespace
}  // namespace vxcam::face::landmarks
