// The pipeline's steps, each on a burst that is set up by hand.
#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/ghosts.h"
#include "engines/superphoto/core/motion.h"
#include "engines/superphoto/core/residual.h"
#include "engines/superphoto/core/selection.h"
#include "engines/superphoto/ghost/difference_table.h"
#include "tests/engines/superphoto/core/loaded_engine.h"
#include "tests/engines/superphoto/registration/moved.h"

namespace vxcam::superphoto {
namespace {

using Indices = std::vector<int>;

// Flat frames whose level is their index.
Shots Numbered(int count, Size size = {64, 48}) {
  // Luma gets its level from the constructor and chroma from the fill, so a frame can be told by
  // either plane.
  Shots shots;
  for (int i = 0; i < count; ++i)
    FillPlane(ChromaOf(shots.emplace_back(size.width, size.height, i)), i);
  return shots;
}

// The numbers come in the engine's own order, so a comparison checks the order as well as the
// choice.
Indices NumbersIn(const Engine& engine) {
  Indices numbers;
  for (const Frame& frame : engine.frames()) numbers.push_back(frame.u.At(0, 0));
  return numbers;
}

// The last frame is the reference. Motions and weights are marked with their frame's number.
void AcceptAll(Burst& burst) {
  // Everything before the reference is accepted, and the reference takes the position after the
  // merged frames. With a refIndex of 2, positions 0, 1 and 2 are all marked.
  burst.mergeCount = burst.refIndex;
  for (int i = 0; i < burst.positions(); ++i) {
    burst.mergeFrames[i] = i;
    burst.forwardGrids[i] = burst.inverseGrids[i] = UniformGrid(Shift(float(i), 0));
    FillPlane(burst.weightImages[i], i);
  }
}

// Steps that drop frames must move the grids and weight images along with them. Each mark is
// compared with the frame's luma, so a list that was left behind fails here; the grids are checked
// in the last of their sixteen cells.
Indices NumbersIn(const Burst& burst) {
  Indices numbers;
  for (int i = 0; i < burst.positions(); ++i) {
    const int number = burst.FrameAt(i).y.At(0, 0);
    EXPECT_EQ(burst.forwardGrids[i][15](0, 2), number);
    EXPECT_EQ(burst.inverseGrids[i][15](0, 2), number);
    EXPECT_EQ(burst.weightImages[i].At(0, 0), number);
    numbers.push_back(number);
  }
  return numbers;
}

// Against 100, a gradient of 93 is close enough and 92 is not. In the second row all six would
// qualify and the wanted count drops the weakest. For kSharpestAndNeighbour the second frame must
// lie next to the sharpest: 20 at index 2 beats 10 at index 0, and 99 at index 3 is not
// considered.
TEST(Selection, KeepsTheSharpestAndThoseCloseToIt) {
  const struct {
    Indices gradients;
    int wanted;
    Indices kept;
  } cases[] = {{{30, 93, 100, 92, 20}, 5, {2, 1}},
               {{95, 96, 97, 98, 99, 100}, 5, {5, 4, 3, 2, 1}},
               {{99, 100}, 1, {1}},
               {{10, 100, 20, 99}, kSharpestAndNeighbour, {1, 2}},
               {{99, 10, 100}, kSharpestAndNeighbour, {2, 1}}};
  for (const auto& [gradients, wanted, kept] : cases) {
    Shots shots = Numbered(int(gradients.size()));
    std::vector<ConstPlane> lumas;
    for (size_t i = 0; i < shots.size(); ++i) {
      // The flat index works as a column pattern because the width of 64 is a multiple of 8. Every
      // eighth column is bright, so the gradient equals the chosen number, and the first measure
      // gives its square.
      for (int x = 0; x < 64 * 48; ++x) shots[i].luma()[x] = x % 8 == 4 ? gradients[i] : 0;
      lumas.push_back(LumaOf(shots[i]));
      EXPECT_EQ(vdGetSharpness(lumas[i]), gradients[i] * gradients[i]);
      EXPECT_EQ(vdGetSharpnessAbs(lumas[i]), gradients[i]);
    }
    EXPECT_EQ(vdFindSharpestFrame(lumas), kept[0]);
    LoadedEngine engine(shots);
    EXPECT_EQ(vdSelectSharpestFrames(engine, wanted), kept[0]);
    EXPECT_EQ(NumbersIn(engine), kept);
    // The capacity shrinks to the number kept, so later steps do not count the dropped frames.
    EXPECT_EQ(engine->setup.capacity, int(kept.size()));
  }
}

// The engine lists the newest frame first, and after five frames in three places the numbers 0 and
// 1 are gone.
TEST(Intake, ARingHoldsTheLatestFrames) {
  const auto engine = CreateEngine({.capacity = 3, .input = {64, 48}});
  for (Picture shot : Numbered(5)) {
    const Picture before = shot;
    // Each shot lives for one pass of the loop only, so the engine has to keep its own copy.
    ASSERT_TRUE(AddFrameToRing(*engine, shot.luma(), {.own_copy = true}));
    EXPECT_EQ(shot, before);
  }
  EXPECT_EQ(NumbersIn(*engine), (Indices{4, 3, 2}));
  // Shrinking to two drops frame 2, and growing again does not bring it back. That is why the next
  // list holds three frames although there is room for four.
  ASSERT_TRUE(SetCapacity(*engine, 2) && SetCapacity(*engine, 4));
  ASSERT_TRUE(AddFrameToRing(*engine, Numbered(10)[9].luma(), {.own_copy = true}));
  EXPECT_EQ(NumbersIn(*engine), (Indices{9, 4, 3}));
}

// The reference, number 2, stays in every row. An error of 4 beside a good frame is dropped, while
// 6 and 7 together are kept or dropped as a group, depending on the two flags.
TEST(Rejection, DropsFramesThatFitWorseThanTheRest) {
  const struct {
    std::array<float, 2> errors;
    bool keep_all_if_all_bad;
    bool lenient;
    Indices kept;
  } cases[] = {{{0.5, 2}, true, false, {0, 1, 2}}, {{4, 0.5}, true, false, {1, 2}},
               {{6, 7}, true, false, {0, 1, 2}},   {{6, 7}, false, false, {2}},
               {{6, 7}, false, true, {0, 1, 2}},   {{kNoFitError, 1}, true, false, {1, 2}}};
  LoadedEngine engine(Numbered(3));
  for (const auto& [errors, keep_all_if_all_bad, lenient, kept] : cases) {
    // Every row needs a new burst, because the rejection rewrites its lists.
    Burst burst(engine, engine->frames(), 2);
    AcceptAll(burst);
    // Five cells of sixteen decide.
    for (int i : {0, 1}) std::fill_n(burst.frameSlots[i].begin(), 5, errors[i]);
    vdRejectMisregisteredFrames(burst, keep_all_if_all_bad, lenient);
    EXPECT_EQ(NumbersIn(burst), kept);
  }
}

TEST(Ghosts, FramesAboveTheLimitAreDropped) {
  EXPECT_NEAR(GhostScoreLimit(60, false), 0.14, 1e-6);
  EXPECT_NEAR(GhostScoreLimit(60, true), 0.05, 1e-6);
  EXPECT_NEAR(GhostScoreLimit(80, false), 0.05, 1e-6);
  LoadedEngine engine(Numbered(6));
  Burst burst(engine, engine->frames(), 5);
  AcceptAll(burst);
  // A score equal to the limit stays, 0.26 and 1 go, and NAN stays because no comparison with it
  // is true. Frame 5 is the reference and has no score.
  burst.ghostScores = {0.25, 0.26, NAN, 1, 0};
  vdDropGhostedFrames(burst, 0.25);
  EXPECT_EQ(NumbersIn(burst), (Indices{0, 2, 4, 5}));
}

TEST(Ghosts, TheReferenceWeightRisesWhereFewFramesMerge) {
  LoadedEngine engine(Numbered(5));
  Burst burst(engine, engine->frames(), 4);
  // Nothing is merged yet, so the reference sits at position 0 and its weight depends on the ghost
  // level alone. The 4.1 of the second pass stays in force for the masks below.
  for (const auto& [level, weight] : {std::pair{4.f, 4}, {4.1f, 8}}) {
    engine->findings.ghostLevel = level;
    vdBuildReferenceWeightImage(burst);
    EXPECT_EQ(test::Mean(burst.weightImages[0]), weight);
  }
  // Mask i covers the columns from 8 + i on. The picture shows twice enlarged what lies from 6 on.
  burst.mergeCount = 4;
  for (int i = 0; i < 4; ++i) {
    FillPlane(burst.weightImages[i], 0);
    FillPlane(burst.weightImages[i].Crop({8 + i, 4, 8 - i, 8}), kFullWeight);
  }
  // Weight images have a quarter of the picture's sides, so output column x reads mask column 0.5
  // * x + 24 / 4. Columns 8 and 9 land on 10 and 10.5, where three of the four masks are set, and
  // weigh 3. Column 10 lands on 11 under all four masks and weighs 8. Row 3 reads 3.5, still above
  // the masks.
  burst.forwardGrids[4] = UniformGrid({0.5, 0, 24, 0, 0.5, 8, 0, 0, 1});
  vdBuildReferenceWeightImage(burst);
  const test::TestPlane weights(burst.weightImages[4]);
  EXPECT_EQ(weights.RowValues(3), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(weights.RowValues(4),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 8, 8, 8, 8, 8, 8}));
}

TEST(Framing, AnIntermediateSizeThatGainsLittleShrinksToTheValidArea) {
  LoadedEngine engine(Numbered(1, {400, 300}));
  engine->geometry.intermediate = Size{400, 300};
  Burst burst(engine, engine->frames(), 0);
  // Both ends belong to the rectangle, so this one is 251 by 220. That is too narrow against 400
  // by 300 for the size to be changed.
  burst.validRect = {50, 40, 300, 259};
  EXPECT_EQ(vdFitMergeSizeToValidArea(burst), (Size{400, 300}));
  burst.validRect.x1 = 350;
  // With 301 columns the height of 220 is the limit. At 4:3 it allows 293, which is cut to 292,
  // and the right end moves to 50 + 292 - 1 = 341.
  EXPECT_EQ(vdFitMergeSizeToValidArea(burst), (Size{292, 220}));
  EXPECT_EQ(std::pair(burst.validRect.x1, burst.validRect.y1), std::pair(341, 259));
}

// Translations are halved, from 1 to 0.5 in frame 1 and from 2 to 1 in frame 2, while the scale
// entry stays 1.
TEST(Framing, OnlyARunHasTranslationsToScale) {
  LoadedEngine engine(Numbered(3));
  {
    Burst burst(engine, engine->frames(), 2);
    AcceptAll(burst);
    vdScaleGridTranslations(engine.handle());
    EXPECT_EQ(burst.forwardGrids[1][15](0, 2), 0.5f);
    EXPECT_EQ(burst.inverseGrids[2][0](0, 2), 1);
    EXPECT_EQ(burst.forwardGrids[2][0](0, 0), 1);
  }
  // The inner block ends the burst, which takes itself off the engine. The call after it has
  // nothing to scale and must simply return.
  EXPECT_EQ(engine->burst, nullptr);
  vdScaleGridTranslations(engine.handle());
}

TEST(Motion, TheMemoryBudgetFollowsTheDetectionLevel) {
  // Twice the width gets a smaller budget here, so memory does not grow with the number of pixels.
  for (const auto& [width, bytes] : {std::pair{2000, 1866670}, {4000, 1333336}}) {
    const TrackerPtr tracker = vdCreateOFRegistration(width, 200, false);
    EXPECT_EQ(vdGetOFMemoryUsage(*tracker, Algorithm::kSuperPhoto), bytes);
  }
}

TEST(Residual, IsTheWeightedDistanceOfTheAlignedFrames) {
  // The first frame lies 3 pixels to the right and is 2 levels brighter; the second, 6 darker.
  const auto striped = [](int shift, int level) {
    // With a shift of 5 the black stripes stand at columns 3, 11 and so on. The first grid's shift
    // of 3 brings them onto the reference's stripes at 0 and 8, leaving only the difference in
    // level.
    return test::TestPlane::Generate(80, 60,
                                     [&](int x, int) { return (x + shift) % 8 ? level : 0; });
  };
  const test::TestPlane first = striped(5, 98), second = striped(0, 90), reference = striped(0, 96);
  const test::TestPlane clear(20, 15, 0), set(20, 15, 1);
  test::TestPlane output(80, 60);
  const ConstPlane frames[] = {first, second, reference}, masks[] = {clear, set};
  const TransformGrid still = UniformGrid(Transform::Identity());
  const TransformGrid grids[] = {UniformGrid(Shift(3, 0)), still, still};
  const auto residual = [&](WeightImages used, _VDRect rect, CellGrid cell_grid) {
    return vdEstimateResidualError({frames, output}, used, grids, rect, cell_grid);
  };
  // The distances are 2 and 6, so the mean is 4, times the table entry for the reference level of
  // 96. The empty rectangle does not mean pixel 0, 0, which is black and would give 0.
  EXPECT_FLOAT_EQ(residual({}, {}, CellGrid::kWhole), 4 * vdGhostSampleWeights[96]);
  // A set mask takes its frame out, so only the first frame's distance of 2 remains.
  EXPECT_FLOAT_EQ(residual(masks, {}, CellGrid::kWhole), 2 * vdGhostSampleWeights[96]);
  EXPECT_EQ(residual({}, {8, 0, 9, 59}, CellGrid::kClipped), 0) << "on a black stripe";
}

// The result counts the fitted cells: sixteen for one camera, a single one for two. Flat gray
// gives the tracker nothing to follow, so the step returns -1.
TEST(Motion, TheStrictStepFitsGoodFramesAndRefusesBadOnes) {
  const Picture scene = Scene(), gray(640, 480);
  const test::TestPlane frame = Moved(LumaOf(scene), Shift(8, -4));
  for (const bool two_cameras : {false, true}) {
    LoadedEngine engine({scene}, {.stereoMotion = two_cameras});
    CellErrors errors;
    TransformGrid inverse, forward;
    test::TestPlane mask(160, 120);
    // The engine keeps the prepared reference for the following estimates, so this must run first.
    // The second call further down replaces the scene by gray.
    ASSERT_TRUE(vdPrepareReferenceTracking(LumaOf(scene), engine));
    EXPECT_EQ(vdEstimateMotionWithRS(engine, frame, mask, {errors, inverse, forward}),
              two_cameras ? 1 : 16);
    EXPECT_LT(Miss(forward[0], Shift(8, -4), {0, 0, 160, 120}), 1);
    ASSERT_TRUE(vdPrepareReferenceTracking(LumaOf(gray), engine));
    EXPECT_EQ(vdEstimateMotionWithRS(engine, frame, mask, {errors, inverse, forward}), -1);
  }
}

TEST(Motion, HalfSizePlanesAreAlignedAtAQuarter) {
  LoadedEngine engine(Numbered(1));
  const auto u = test::TestPlane::Generate(32, 24, [](int x, int) { return 4 * x; });
  const auto v = test::TestPlane::Generate(32, 24, [](int, int y) { return 4 * y; });
  test::TestPlane small_u(16, 12), small_v(16, 12);
  TransformGrid inverse = UniformGrid(Shift(-8, -4)), forward = UniformGrid(Shift(8, 4));
  vdWarpHalfFrameCells(engine, {u, v}, {small_u, small_v}, {{}, inverse, forward});
  // Output column 9 moves by 8 / 4 = 2 to column 11, which covers columns 22 and 23 of the
  // half-size plane. Their levels are 88 and 92, with the mean of 90. In the same way row 7 reads
  // rows 16 and 17 and gives 66.
  EXPECT_EQ(small_u.At(9, 7), 8 * (9 + 2) + 2);
  EXPECT_EQ(small_v.At(9, 7), 8 * (7 + 1) + 2);
}

}  // namespace
}  // namespace vxcam::superphoto
