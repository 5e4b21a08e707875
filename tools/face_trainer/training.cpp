// The training schedule.
#include "tools/face_trainer/training.h"

#include <cstdio>

#include "tools/face_trainer/feature_search.h"
#include "tools/face_trainer/sampler.h"

namespace vxcam::face::training {
namespace {

// Boosts a model in rounds, starting from random positives and a first set of negatives. In a
// round the search adds learners, the booster refits them, and a provisional cascade built from
// them picks the negatives for the next round, so the model that mines is the one being improved.
// Rectangle learners come first and census learners after. The final tables are quantised once,
// after the last refit, and are shared by the cascades calibrated on them.
constexpr uint64_t kSamplerSeed = 1;
constexpr uint64_t kSearchSeed = 2;

constexpr int kFirstNegatives = 20'000;
constexpr int kNegativesPerRound = 6000;
constexpr int64_t kWindowsPerRound = 60'000'000;
constexpr int kMostLearnersPerRound = 10;
constexpr int kClosingRounds = 2;  // more negatives for the finished set of features
constexpr int kRefits = 2;

constexpr size_t kMiningPositives = 8000;
constexpr CalibrationGoal kMiningGoal = {.recall = 0.985f, .early_loss = 0.02f};

constexpr int kCalibrationPositives = 30'000;
// The weakest positives score too little to add up to a face, so the primary need not wait for
// them.
constexpr float kPrimaryRecallCut = 0.025f;
constexpr float kPrimaryEarlyLoss = 0.015f;
constexpr float kAlternateEarlyLoss = 0.005f;

// The cascade made here serves only to choose negatives and is thrown away. The first samples in
// the booster are the positives, so the recipe must supply at least kMiningPositives of them for
// the calibration to see positives alone.
void MineAndRefit(const Recipe& recipe, Sampler& sampler, Booster& booster) {
  const Tables tables = Quantise(booster.learners());
  const Cascade cascade = Calibrate(tables, booster.samples().first(kMiningPositives), kMiningGoal);
  const FdCascadeModel model = cascade.Model(tables);
  Mined mined = sampler.Negatives(&model, kNegativesPerRound, kWindowsPerRound);
  // The added 1 keeps the quotient finite when no negative gets through. The sample count has to
  // be read before the samples are moved out below.
  std::printf("%-16s %3zu learners pass one negative in %.0f\n", recipe.file,
              tables.learners.size(), double(mined.windows) / (mined.samples.size() + 1));
  std::fflush(stdout);
  booster.AddNegatives(std::move(mined.samples));
  for (int i = 0; i < kRefits; ++i) booster.Refit();
}

}  // namespace

TrainedModel Train(const Recipe& recipe, const Photographs& photographs) {
  Sampler sampler(photographs, recipe, kSamplerSeed);
  FeatureSearch search(recipe.window_size, kSearchSeed);
  Booster booster(sampler.Positives(recipe.positives));
  booster.AddNegatives(sampler.Negatives(nullptr, kFirstNegatives, kWindowsPerRound).samples);

  const int total = recipe.rectangle_learners + recipe.census_learners;
  for (int count = 0; count < total; count = int(booster.learners().size())) {
    const bool census = count >= recipe.rectangle_learners;
    // Stops a round at the end of its stage, so that rectangle and census learners are never asked
    // for together. Rounds ask for 2 learners at count 0, 3 at count 4 and the full 10 from count
    // 32, unless fewer are left.
    const int left_in_stage = (census ? total : recipe.rectangle_learners) - count;
    // The first learners change most what a hard negative is.
    search.Grow(booster, std::min({2 + count / 4, kMostLearnersPerRound, left_in_stage}), census);
    booster.Refit();
    MineAndRefit(recipe, sampler, booster);
  }
  for (int round = 0; round < kClosingRounds; ++round) MineAndRefit(recipe, sampler, booster);

  TrainedModel model = {Quantise(booster.learners())};
  const std::vector<Sample> positives = sampler.Positives(kCalibrationPositives);
  if (recipe.two_orders) {
    const auto negatives = booster.samples().subspan(booster.positive_count());
    // Goes in before the alternate, as the order in the vector tells the two apart. A recipe
    // recall of 0.99 asks 0.965 of the primary.
    model.cascades.push_back(CalibrateForSpeed(
        model.tables, positives, negatives,
        {recipe.recall - kPrimaryRecallCut, kPrimaryEarlyLoss, recipe.median_score}));
  }
  model.cascades.push_back(Calibrate(model.tables, positives,
                                     {recipe.recall, kAlternateEarlyLoss, recipe.median_score}));
  return model;
}

}  // namespace vxcam::face::training
