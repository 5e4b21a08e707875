// Motions fitted to matches, and the grids that hold them.
#include "engines/superphoto/registration/affine_estimate.h"
#include "engines/superphoto/registration/grids.h"
#include "engines/superphoto/registration/motion_models.h"
#include "engines/superphoto/registration/ransac.h"
#include "tests/engines/superphoto/registration/moved.h"
#include "tests/support/fault_injection.h"

namespace vxcam::superphoto {
namespace {

using MatchVector = std::vector<_VDMatch>;

// Checks how point matches become motions, from a bare least-squares fit up to estimators that
// must ignore strays, and how grids and models carry the result. The estimator tests build matches
// from a known motion with AddMatches, run the estimator and bound its error in pixels, often at
// the corners of an area through Miss. AddMatches seeds its random numbers from the count of
// matches already held, so the order of its calls is part of a scene. Checks on indices rely on
// that order as well.
constexpr FbRect kFrame{0, 0, 640, 480};
constexpr FbRect kPatch{60, 60, 80, 80};
// Centred on kPatch, which spans 60 to 139 on both axes; matches that start at x = 320 or beyond
// are outside.
constexpr MatchRegion kAroundPatch{100, 100, 90};

// Two thirds follow `motion` closely; the others are anywhere.
MatchVector WithOutliers(int count, const Transform& motion, FbRect area = kFrame) {
  MatchVector matches;
  // The strays go in first, so the leading matches are the misleading ones. A count of 200 gives
  // 66 strays, up to 60 pixels off along each axis, and 134 close matches.
  AddMatches(matches, count / 3, area, motion, 60);
  AddMatches(matches, count - count / 3, area, motion, 0.2f);
  return matches;
}

TEST(AffineFit, RegionsCountWholePixels) {
  const MatchRegion region{0, 0, 5};
  // The fractions are dropped before comparing, and the bound excludes 5 itself. The last point
  // has coordinates far beyond the range of an int and must still be refused.
  EXPECT_TRUE(region.Contains({-4.9f, -0.9f}));
  EXPECT_FALSE(region.Contains({5, 0}));
  EXPECT_FALSE(region.Contains({3e38f, -3e38f}));
}

TEST(AffineFit, ThreeMatchesAreEnoughAndTwoAreNot) {
  // These follow x' = 2x + y + 3 and y' = 3y + 4: (0, 10) goes to (13, 34).
  const MatchVector matches{{0, 0, 3, 4}, {10, 0, 23, 4}, {0, 10, 13, 34}};
  Affine<float> affine;
  EXPECT_TRUE(vdFitAffineLS(matches, affine));
  EXPECT_LT(Miss(WithInverse<float>(affine).forward, {2, 1, 3, 0, 3, 4}, {0, 0, 10, 10}), 1e-4);
  // The failed fit must also wipe the good result that `affine` still holds from the call above.
  EXPECT_FALSE(vdFitAffineLS(Matches(matches).first(2), affine));
  EXPECT_EQ(affine, Affine<float>{});
}

// Under the identity, a match's error is simply the distance it moved: 1, 2, 3, 4 and 100 for the
// five at the origin, and 0 for the one at x = 50.
TEST(AffineFit, FewTrackedPointsAreJudgedByTheirWorst) {
  const MatchVector matches{{0, 0, 1, 0}, {0, 0, 2, 0},   {0, 0, 3, 0},
                            {0, 0, 4, 0}, {0, 0, 100, 0}, {50, 0, 50, 0}};
  // The double version takes the upper quartile of the five errors in the region, (4 + 100) / 2 =
  // 52, so one stray spoils the score. The float version takes their median, 3.
  EXPECT_EQ(vdAffineRegionError(matches, Affine<double>::Identity(), {0, 0, 10}), 52);
  EXPECT_EQ(vdAffineRegionError(matches, Affine<float>::Identity(), {0, 0, 10}), 3);
  // An empty region takes in the whole list; the median of 0, 1, 2, 3, 4 and 100 is 2.5.
  EXPECT_EQ(vdAffineRegionError(matches, Affine<double>::Identity(), {}), 2.5);
  Affine<double> exact = Affine<double>::Identity();
  // The one match passed here does not move, so the identity given as the starting guess is
  // already exact and must come back unchanged.
  EXPECT_EQ(vdFitAffineIRLS(Matches(matches).last(1), exact), 0);
  EXPECT_EQ(exact, Affine<double>::Identity());
}

TEST(AffineEstimate, ShrugsOffOutliers) {
  constexpr FbRect kLarge{0, 0, 4000, 3000};
  const MotionPair tracked = vdEstimateGlobalAffine(WithOutliers(200, kShake, kLarge));
  EXPECT_LT(Miss(tracked.forward, kShake, kLarge), 0.3);
  // The two halves of the pair must undo one another, which is held to a tighter bound than the
  // fit itself.
  EXPECT_LT(Miss(tracked.inverse * tracked.forward, Transform::Identity(), kLarge), 0.01);

  const MatchVector many = WithOutliers(1200, kShake);
  EXPECT_LT(Miss(vdEstimateGlobalAffineMatches(many).forward, kShake, kFrame), 0.2);

  Similarity back;
  vdEstimateLocalAffine(many, {}, 1, &back);
  // The similarity leads backwards, from the frame to the reference. Here (600, 50) moves to
  // (606.1, 51.3), so the displacement at that end must be about (-6.1, -1.3).
  const ImagePoint end = MapPoint(kShake, {600, 50});
  EXPECT_LT((end + back.DisplacementAt(end) - ImagePoint{600, 50}).Length(), 0.2);
}

TEST(AffineEstimate, PrefersAGoodLocalFit) {
  // Forty matches near the patch carry a local motion of their own; five are too few, and the
  // motion of the 160 distant ones is used instead. The two motions differ by about 3.5 pixels at
  // the patch, well above the bound of 0.2.
  for (const int nearby : {40, 5}) {
    MatchVector matches;
    AddMatches(matches, nearby, kPatch, Shift(7, 0), 0.1f);
    AddMatches(matches, 160, {320, 0, 320, 480}, kShake, 0.1f);
    const Transform expected = nearby < 30 ? kShake : Shift(7, 0);
    for (const LocalMotion& local : {vdEstimateLocalAffine(matches, kAroundPatch, 1),
                                     vdEstimateLocalAffineMatches(matches, kAroundPatch).value()}) {
      EXPECT_TRUE(local.accepted());
      EXPECT_LT(Miss(local.motion.forward, expected, kPatch), 0.2) << nearby;
    }
  }
}

TEST(AffineEstimate, RejectsWhatItCannotTrust) {
  // Being accepted and having a motion are separate outcomes. Three matches are refused although a
  // bare fit needs no more. A jitter of 20 still yields a motion, which is refused at factor 1 and
  // accepted at 9; a jitter of 300 leaves the identity even at 99.
  const struct {
    int count;
    float jitter, error_factor;
    bool accepted, identity;
  } cases[] = {{0, 0, 1, false, true},     {3, 0, 1, false, true},    {4, 0, 1, true, false},
               {100, 20, 1, false, false}, {100, 20, 9, true, false}, {100, 300, 99, false, true}};
  for (const auto& c : cases) {
    MatchVector matches;
    AddMatches(matches, c.count, kFrame, kShake, c.jitter);
    const LocalMotion local = vdEstimateLocalAffine(matches, kAroundPatch, c.error_factor);
    EXPECT_EQ(local.accepted(), c.accepted) << &c - cases;
    EXPECT_EQ(local.motion.forward == Transform::Identity(), c.identity) << &c - cases;
  }
  MatchVector rough;
  AddMatches(rough, 20, kFrame, kShake, 5);
  EXPECT_FALSE(vdEstimateLocalAffineMatches(rough, kAroundPatch).value().accepted());
  // Forty copies of one match share a single source point, which cannot determine a motion, so the
  // result is empty rather than merely refused.
  EXPECT_FALSE(vdEstimateLocalAffineMatches(MatchVector(40, {600, 400, 9, 9}), kAroundPatch));
}

TEST(Grids, CoverageNarrowsOrRejects) {
  // The left edge may rise to 10 and the right fall to 390; the top may reach 5 and the bottom
  // 195. One pixel more on any side refuses the grid.
  const struct {
    Transform inverse;
    bool accepted;
    std::array<int, 4> rect;
  } cases[] = {
      {Shift(0, 0), true, {2, 0, 399, 199}},
      {Shift(10, -4), true, {10, 0, 399, 195}},
      {Shift(-9, 5), true, {2, 5, 390, 199}},
      {Shift(11, 0), false},
      {Shift(-10, 0), false},
      {Shift(0, 6), false},
      {Shift(0, -5), false},
      {{1, 0, 0, 0.013f, 1, 0}, false},  // 5.2 at the corner, but 5.7 beyond it
      {Shift(NAN, 0), false},
  };
  for (const auto& c : cases) {
    _VDRect valid{2, 0, 399, 199};
    EXPECT_EQ(vdCheckGridCoverage(UniformGrid(c.inverse), {}, 400, 200, valid, 1), c.accepted);
    // A refused grid must leave the rectangle as it was. The first row moves nothing, so its
    // `rect` doubles as the starting value.
    EXPECT_EQ((std::array{valid.x0, valid.y0, valid.x1, valid.y1}),
              c.accepted ? c.rect : cases[0].rect)
        << &c - cases;
  }
}

TEST(Grids, LeadFromTheOutputToEachFrame) {
  TransformGrid inverse[2] = {UniformGrid(Shift(-1, -2))}, forward[2] = {UniformGrid(Shift(1, 2))};
  _VDRect crop{1, 2, 26, 40};
  // Scaling turns the crop corner (1, 2) into (4, 8) and the shift (1, 2) into (4, 8). Output x
  // then maps to 0.5x + 4 in the reference and, with the frame's shift added, to 0.5x + 8 in the
  // frame.
  vdScaleTransformGridsBy4(inverse, forward, 1, crop);
  vdMapTransformGridsToOutput(inverse, forward, crop, 202, 202, 1);
  EXPECT_EQ(forward[0], UniformGrid({0.5, 0, 8, 0, 0.5, 16, 0, 0, 1}));
  EXPECT_EQ(inverse[0], UniformGrid({2, 0, -16, 0, 2, -32, 0, 0, 1}));
  // The arrays hold one grid more than the count of 1 passed in; that extra slot receives the
  // mapping between output and reference.
  EXPECT_EQ(forward[1], UniformGrid({0.5, 0, 4, 0, 0.5, 8, 0, 0, 1}));
  EXPECT_EQ(inverse[1], UniformGrid({2, 0, -8, 0, 2, -16, 0, 0, 1}));
}

TEST(Ransac, PeelsOffOneMotionAfterAnother) {
  // Indices 0 to 11 are scattered, 12 to 31 follow the patch's motion and 32 to 91 follow kShake.
  // The result must keep the input order within both groups and drop the scattered matches from
  // both.
  MatchVector matches;
  AddMatches(matches, 12, kFrame, Shift(0, 500), 300);
  AddMatches(matches, 20, kPatch, Shift(40, 0), 0.2f);
  AddMatches(matches, 60, kFrame, kShake, 0.2f);
  MatchVector room(matches.size());
  const DominantMotion found = vdRansacAffine(matches, room);
  EXPECT_LT(Miss(found.motion.forward, kShake, kFrame), 0.2);
  ASSERT_EQ(found.inliers.size(), 60u);
  EXPECT_EQ(SourceOf(found.inliers[0]), SourceOf(matches[32]));
  ASSERT_EQ(found.others.size(), 20u);
  EXPECT_EQ(SourceOf(found.others[19]), SourceOf(matches[31]));

  Transform model, inverse;
  // The exported form must agree bit for bit with the one above, so the random choices have to be
  // repeatable.
  EXPECT_EQ(::vdRansacAffine(matches.data(), int(matches.size()), model.m, inverse.m), 60);
  EXPECT_EQ(model, found.motion.forward);
  EXPECT_LT(Miss(inverse * model, Transform::Identity(), kFrame), 0.01);

  // This form gives up below six matches, while the exported one still accepts five. With two it
  // reports 0 and resets the inverse.
  EXPECT_EQ(vdRansacAffine(Matches(matches).last(6), room).inliers.size(), 6u);
  EXPECT_EQ(vdRansacAffine(Matches(matches).last(5), room).inliers.size(), 0u);
  EXPECT_EQ(::vdRansacAffine(&matches[32], 5, model.m, inverse.m), 5);
  EXPECT_EQ(::vdRansacAffine(&matches[32], 2, model.m, inverse.m), 0);
  EXPECT_EQ(inverse, Transform{});
}

TEST(MotionModels, TranslationByConsensus) {
  // The offsets are 2.83 and 3 pixels long, and the one that reaches the limit of 3 is not
  // counted.
  EXPECT_EQ(vdCountTranslationInliers(MatchVector{{0, 0, 2, 2}, {0, 0, 3, 0}}, {0, 0}, 3), 1);
  const MatchVector matches = WithOutliers(30, Shift(-8, 5));
  int inliers = 0;
  const _VDMotionModel model = vdEstimateTranslationModel(matches.data(), 30, &inliers);
  EXPECT_EQ(inliers, 20);
  EXPECT_NEAR(model.matrix[2], -8, 0.2);
  EXPECT_NEAR(model.matrix[5], 5, 0.2);
}

TEST(MotionModels, SimilarityAboutTheCentre) {
  const float c = 1.1f * std::cos(0.1745f), s = 1.1f * std::sin(0.1745f);
  // Turns and scales about the centre (320, 240), then moves 4 to the right. The model's matrix is
  // relative to that centre, so its x offset is 4; measured from the image corner it would be
  // about -68.5.
  const Transform turn =
      Shift(324, 240) * Transform{c, s, 0, -s, c, 0, 0, 0, 1} * Shift(-320, -240);
  const MatchVector matches = WithOutliers(30, turn);
  _VDMotionModel model = vdEstimateSimilarityModel(matches.data(), 30, 640, 480);
  EXPECT_NEAR(model.angle, 0.1745, 1e-3);
  EXPECT_NEAR(model.scale, 1.1, 1e-3);
  EXPECT_NEAR(model.matrix[2], 4, 0.2);
  EXPECT_NEAR(model.matrix[3], -s, 1e-3);
  EXPECT_EQ(model.inlierCount, 20);
  vdReleaseMotionModel(&model);
  EXPECT_EQ(model.inlierIndices, nullptr);
}

TEST(MotionModels, AWideMotionBeatsALargerHuddle) {
  MatchVector matches;
  // The larger group covers about 2% of the frame, the smaller one all of it; spread has to
  // outweigh the count of 14 against 10.
  AddMatches(matches, 14, kPatch, Shift(20, 40), 0.1f);
  AddMatches(matches, 10, kFrame, Shift(-25, 0), 0.1f);
  // Fails the first allocation, then the second, and so on, until a run finishes without reaching
  // the failing one. A struck run must report no inliers.
  for (int nth = 0;; ++nth) {
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    _VDMotionModel model = vdEstimateDominantSimilarity(matches.data(), 24, 640, 480);
    ASSERT_EQ(model.inlierCount, fault.struck() ? 0 : 10);
    if (fault.struck()) continue;
    EXPECT_NEAR(model.t0, -25, 0.1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(model.inlierIndices[i], 14 + i);
    vdReleaseMotionModel(&model);
    break;
  }
  EXPECT_EQ(vdEstimateDominantSimilarity(matches.data(), 4, 640, 480).inlierCount, 0);
  // Two equal candidates tie, and the first one wins.
  EXPECT_EQ(vdSelectMotionModel(std::array{Matches(matches), Matches(matches)}), 0);
}

}  // namespace
}  // namespace vxcam::superphoto
