// Cascade evaluation, model choice, window classification and the form of the trained models.
#include "engines/face/detector/cascade/classify.h"
#include "engines/face/detector/cascade/eye_confidence.h"
#include "engines/face/detector/cascade/models.h"
#include "tests/engines/face/detector/cascade/integrated.h"

namespace vxcam::face {
namespace {

// 160 learners that each give 10, against thresholds that rise by 9. Those in `misses` give 0
// against a rise of 1000.
int Evaluate(std::vector<int> misses, int miss_budget, bool halved = false) {
  // Table 0 answers 10 for every bin and the one at 64 answers 0, so the outcome does not depend
  // on the picture.
  std::vector<int16_t> responses(128, 0);
  std::fill_n(responses.begin(), 64, 10);
  std::vector<FdWeakLearner> learners;
  for (int i = 0, threshold = 0; i < 160; ++i) {
    const bool miss = std::ranges::count(misses, i);
    learners.push_back(
        {{kEdgeAcross, 1, 1, 1, 1, 2}, uint16_t(miss ? 64 : 0), threshold += miss ? 1000 : 9});
  }
  // The scale of 2 doubles the final margin: 160 hits give 1600 against a threshold of 1440, so
  // the score is 2 * 160.
  const FdCascadeModel model = {learners, responses.data(), 2 * kOneQ16};
  const Integrated image = OneWindow(22, kIdentity, Speckle);
  return FdEvalStage(image.Level(kLargeWindow).Window(1, 1, 20), kIdentity, model,
                     FdForgivenMisses(model, miss_budget, halved));
}

TEST(Cascade, ForgivesLateMissesWithinItsBudgetAndKeepsTheMargin) {
  EXPECT_EQ(Evaluate({}, 0), 2 * 160);
  EXPECT_EQ(Evaluate({159}, 0), kWindowRejected);
  EXPECT_EQ(Evaluate({159}, -100), kWindowRejected);
  // Learner 19 is not forgiven even with a large budget, while 20 is the first that can be.
  EXPECT_EQ(Evaluate({19}, 128), kWindowRejected);
  EXPECT_EQ(Evaluate({20}, 6), kWindowRejected);
  // A budget of 7 buys one miss and 6 buys none. Forgiving also takes the miss's rise of 1000 out
  // of the threshold, so each of the 159 hits still leaves 1. Halving a budget of 20 leaves enough
  // for two misses but not for three.
  EXPECT_EQ(Evaluate({20}, 7), 2 * 159);
  EXPECT_EQ(Evaluate({20, 21, 159}, 20), 2 * 157);
  EXPECT_EQ(Evaluate({20, 21, 159}, 20, true), kWindowRejected);
  EXPECT_EQ(Evaluate({20, 159}, 20, true), 2 * 158);
}

// Where a direction of the model points in the picture, both in degrees clockwise from up.
int Laid(int degrees, FdOrientation orientation) {
  // The mirrors are applied before the transpose, and the order matters: with kMirrorX and
  // kTranspose, 30 becomes -30 and then -60, where the reverse order would give 120.
  if (orientation & kMirrorX) degrees = -degrees;
  if (orientation & kMirrorY) degrees = 180 - degrees;
  if (orientation & kTranspose) degrees = -90 - degrees;
  // Wraps into -179 to 180, so that -180 and 180 compare equal. Adding 899 keeps the remainder
  // from going negative for the angles used here.
  return (degrees + 899) % 360 - 179;
}

TEST(Models, AreLaidAtTheRollThatIsAskedFor) {
  for (int roll = -165; roll <= 180; roll += 15) {
    SCOPED_TRACE(roll);
    const auto [models, orientation] = FdSelectModel({roll, 0}, kLargeWindow);
    // Rolls such as 15 or 75 have no model for the large window, and the small window must agree
    // with it on which rolls are covered.
    ASSERT_EQ(models != nullptr, roll % 30 == 0 || roll % 45 == 0);
    EXPECT_EQ(FdSelectModel({roll, 0}, kSmallWindow).models, models ? &kSmallFaceModel : nullptr);
    if (models) {
      // The three models stand at 0, -30 and -45 degrees, and the orientation chosen has to carry
      // that to the roll asked for.
      EXPECT_EQ(Laid(models == &kUprightModel  ? 0
                     : models == &kRoll30Model ? -30
                                               : -45,
                     *orientation),
                roll);
    }
    for (const int yaw : {45, -45, 90, -90}) {
      EXPECT_EQ(FdSelectModel({roll, yaw}, kSmallWindow).models, nullptr);
      const FdModelChoice profile = FdSelectModel({roll, yaw}, kLargeWindow);
      // Profiles are found at quarter turns alone, and not for the small window.
      ASSERT_EQ(profile.models, roll % 90  ? nullptr
                                : yaw % 90 ? &kHalfProfileModel
                                           : &kProfileModel);
      if (!profile.models) continue;
      EXPECT_EQ(Laid(0, *profile.orientation), roll);
      // The direction of the yaw must land |yaw| clockwise of the roll for either sign. At roll 0
      // and yaw -45, up must stay up while -45 goes to 45, which takes a mirror in x. Laid with
      // kIdentity just wraps the sum.
      EXPECT_EQ(Laid(yaw, *profile.orientation), Laid(roll + std::abs(yaw), kIdentity));
    }
  }
  EXPECT_EQ(FdSelectModel({-1, 0}, kLargeWindow).models, nullptr);
}

// Checks the form that the evaluators take for granted: rectangle features come before census
// ones, and features stay in the window, as tables do in the response array.
void ExpectSound(const FdCascadeModel& model, int window_size, int rectangles, int censuses) {
  ASSERT_EQ(std::ssize(model.learners), rectangles + censuses);
  int threshold = 0;
  int64_t best_score = 0;
  for (int i = 0; const FdWeakLearner& learner : model.learners) {
    const FdFeature& feature = learner.feature;
    ASSERT_LT(feature.type, kFeatureTypeCount);
    EXPECT_EQ(IsCensus(feature.type), i++ >= rectangles);
    EXPECT_TRUE(IsCensus(feature.type) ? feature.w == 1 && feature.h == 1
                                       : feature.shift >= 2 && feature.shift <= 9);
    EXPECT_TRUE(FitsWindow(feature, window_size));
    // The thresholds must never fall, starting from 0; the exchange compares each with the one
    // before and stores it for the next.
    EXPECT_GE(learner.threshold, std::exchange(threshold, learner.threshold));
    ASSERT_LE(learner.table + BinCount(feature.type), 64 * rectangles + 256 * censuses);
    const auto [least, most] =
        std::ranges::minmax(std::span(model.responses + learner.table, BinCount(feature.type)));
    // No response is negative, and a table whose entries were all equal could not tell windows
    // apart.
    EXPECT_TRUE(0 <= least && least < most && most <= kMaxResponse);
    best_score += most;
  }
  // The best possible margin times the scale must stay below 2^32, computed here in 64 bits so
  // that the check itself does not overflow.
  EXPECT_LT((best_score - threshold) * model.score_scale, int64_t{1} << 32);
}

TEST(Models, KeepWhatTheEvaluatorsRelyOn) {
  for (const FdModelPair* pair : {&kUprightModel, &kRoll30Model, &kRoll45Model, &kHalfProfileModel,
                                  &kProfileModel, &kSmallFaceModel}) {
    for (const FdCascadeModel& model : {pair->primary, pair->alternate})
      ExpectSound(model, pair == &kSmallFaceModel ? kSmallWindow : kLargeWindow, 100, 60);
    // The alternate model holds the same features and tables in any order. Thresholds are left out
    // of the comparison, as they depend on that order.
    EXPECT_TRUE(std::ranges::is_permutation(
        pair->primary.learners, pair->alternate.learners,
        [](auto& a, auto& b) { return a.feature == b.feature && a.table == b.table; }));
  }
  ExpectSound(kEyeModel, kSmallWindow, 10, 30);
  ExpectSound(kEyeConfidenceModel, kSmallWindow, 10, 30);
  ExpectSound(kFaceConfidenceModel, kSmallWindow, 20, 40);
}

TEST(Classify, RefusesWhatItCannotScore) {
  // The left 30 columns are textured and the rest is plain, so a window's column decides whether
  // it has contrast.
  const Integrated image(
      test::TestPlane::Generate(60, 23, [](int x, int y) { return x < 30 ? Speckle(x, y) : 0; }));
  const FdLevel level = image.Level(kLargeWindow);
  FdSearch search;
  // In this 60 by 23 picture a large window may start at columns 1 to 38 and on row 1 alone.
  for (const auto [x, y] : {FbPoint{0, 1}, {1, 0}, {39, 1}, {1, 2}})
    EXPECT_EQ(FdClassifyWindow(level, search, x, y, kMeasureContrast), kWindowOutside);
  EXPECT_EQ(FdClassifyWindow(level, search, 38, 1, kMeasureContrast), kWindowFlat);
  // Without kMeasureContrast the call reuses the contrast held in search. The textured window at
  // (1, 1) is thus called flat after the plain one at column 38, until the next call measures
  // again.
  EXPECT_EQ(FdClassifyWindow(level, search, 1, 1, 0), kWindowFlat) << "the last measure stands";
  EXPECT_EQ(FdClassifyWindow(level, search, 1, 1, kMeasureContrast), kWindowRejected);

  search.pose = {30, -45};
  // No profile model exists at roll 30, so the window counts as outside. The request of 0 has to
  // come last, because it flips the yaw in search and the first two expect -45.
  for (const unsigned request : {kKeepPose, kAlternateModel, 0u}) {
    EXPECT_EQ(FdClassifyWindow(level, search, 1, 1, request), kWindowOutside);
    EXPECT_EQ(search.pose.yaw, request ? -45 : 45);
  }

  const FdLevel small = image.Level(kSmallWindow);
  EXPECT_EQ(FdWindowScore(small, {}, 1, 1, 2), kWindowBadSelector);
  EXPECT_EQ(FdVerifyWindow(small, {15, 0}, 1, 1), kWindowOutside);
  // Column 47 is one too far for the small window, while 46 still fits and gets as far as the
  // contrast test.
  EXPECT_EQ(FdVerifyWindow(small, {}, 47, 1), kWindowOutside);
  EXPECT_EQ(FdFaceCheckWindow(small, {}, 46, 1), kWindowFlat);
}

TEST(EyeConfidence, RisesAlongTwoLines) {
  // A sum of 220 gives no confidence and 221 gives 0. Values are not held at 100: 2228 gives 226
  // for a still and 364 for video.
  const struct {
    int sum, still, video;
  } kCases[] = {{220, -1, -1},  {221, 0, 0},    {832, 51, 39},    {842, 51, 39},
                {1033, 75, 51}, {1043, 77, 53}, {1224, 100, 100}, {2228, 226, 364}};
  for (const auto [sum, still, video] : kCases) {
    EXPECT_EQ(FdEyeConfidence(sum, false), still) << sum;
    EXPECT_EQ(FdEyeConfidence(sum, true), video) << sum;
  }
}

TEST(EyeConfidence, RejectsAFlatSquare) {
  const Integrated flat(test::TestPlane(20, 20));
  EXPECT_EQ(FdConfidenceScore(flat.integrals(), 1, 1, 14, 0, false), kNoEyeConfidence);
}

}  // namespace
}  // namespace vxcam::face
