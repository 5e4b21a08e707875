// Boosting with full correction: each round shortlists the features that pull hardest on the
// residuals, lets the best in and the worst out, and refits every weight. The steps come last.
#include "tools/age_gender_trainer/channel_training.h"

#include <cmath>
#include <numeric>

#include "engines/common/numeric.h"
#include "tools/age_gender_trainer/logistic.h"
#include "tools/dataset/parallel.h"

namespace vxcam::face::age_gender::training {
namespace {

// Tables fill over the first five rounds. The other five keep the size and just trade features.
constexpr int kGrowingRounds = 5, kRounds = 10;
constexpr int kShortlist = 500;
constexpr int kExchangesPerRound = 40;
constexpr double kSlopePenalty = 2e-5, kStepPenalty = 3e-3;
constexpr int kScorePerLogOdds = kOneQ16;  // before the halving

// One channel's question and how its training is weighted and restrained.
struct Recipe {
  bool asks_gender;
  int32_t age;       // the class that is asked for, or whose gender is
  double own_share;  // of the weight, for that class
  int longest_sides[kScaleCount];
  double caution;  // scales the penalties: the fewer the faces, the more
};
// Indexed by ScoreChannel, so the order has to follow that enum.
constexpr Recipe kRecipes[kChannelCount] = {{false, kFaAdult, 0.58, {20, 14}, 2},
                                            {false, kFaChild, 0.5, {20, 12}, 4},
                                            {false, kFaInfant, 0.45, {20, 14}, 12},
                                            {true, kFaAdult, 0.95, {10, 7}, 1},
                                            {true, kFaChild, 0.5, {10, 7}, 2}};

// Both genders weigh the same. A gender channel also learns from the other class that has a gender,
// whose faces it gets when the age is misjudged.
std::vector<Lesson> Lessons(std::span<const Sample> samples, const Recipe& recipe) {
  // Dividing by these counts makes a class weigh the same however many faces it has. In the adult
  // age channel adults weigh 0.58 together, 0.29 for each gender, and children and infants 0.21
  // each, which adds up to 1.
  double counts[kFaAdult + 1][2] = {};
  for (const Sample& sample : samples) ++counts[sample.age][sample.female];
  std::vector<Lesson> lessons;
  for (const Sample& sample : samples) {
    const bool own = sample.age == recipe.age;
    // Infants get weight 0 in a gender channel but still get a lesson, because lessons, samples
    // and the pool's columns share one index.
    const double of_rest = !recipe.asks_gender ? 0.5 : sample.age == kFaInfant ? 0 : 1;
    const double share = own ? recipe.own_share : of_rest * (1 - recipe.own_share);
    lessons.push_back({float(recipe.asks_gender ? sample.female : own),
                       float(share / 2 / counts[sample.age][sample.female])});
  }
  return lessons;
}

// The value above which a step adds most to a line through the residuals.
int BestThreshold(std::span<const uint8_t> values, const LocalLoss& loss) {
  // Binning by value first lets one sweep over 256 bins try every threshold, whatever the number
  // of samples.
  double residuals[256] = {}, curvatures[256] = {};
  for (size_t i = 0; i < values.size(); ++i) {
    residuals[values[i]] += loss.residuals()[i];
    curvatures[values[i]] += loss.curvatures()[i];
  }
  double total = 0, mean = 0, spread = 0, trend = 0;
  for (int v = 0; v < 256; ++v) total += curvatures[v], mean += v * curvatures[v];
  mean /= total;
  for (int v = 0; v < 256; ++v)
    spread += Square(v - mean) * curvatures[v], trend += (v - mean) * residuals[v];

  int best = 0;
  double best_gain = 0, above = 0, lever = 0, pull = 0;
  for (int v = 255; v > 0; --v) {
    above += curvatures[v], lever += (v - mean) * curvatures[v], pull += residuals[v];
    // The curvature left to the step once its constant and its linear part are taken out. The
    // slope of the feature already covers the linear part, so the gain counts just what the step
    // adds to it.
    const double room = above - Square(above) / total - Square(lever) / spread;
    const double gain = Square(pull - trend * lever / spread) / (room + kStepPenalty);
    // The bins from v up are in the sums here, so the threshold is v - 1: for v = 200 it is 199,
    // and `value > 199` picks the same samples. It stays 0 if no step gains.
    if (gain > best_gain) best_gain = gain, best = v - 1;
  }
  return best;
}

// Holds one channel's fit between rounds. Call ChooseFeatures for each round, then FitSteps once,
// then Write. terms_[0] is the constant and terms_[i + 1] the slope of chosen_[i], so the two
// lists must grow and shrink together. Terms are views into the pool, ones_ and steps_, which must
// outlive them.
class ChannelTrainer {
 public:
  ChannelTrainer(const FeaturePool& pool, std::span<const Sample> samples, ScoreChannel channel);

  void ChooseFeatures(int round);
  void FitSteps();
  void Write(Model& model) const;

 private:
  int ScaleOf(size_t candidate) const { return pool_.candidates()[candidate].scale; }
  Term Slope(size_t candidate) const {
    return {pool_.shares(candidate), kSlopePenalty * recipe_.caution};
  }
  LocalLoss Loss() const { return {lessons_, terms_, intercept_}; }
  void AddShortlist(const LocalLoss& loss);
  void Exchange(StepwiseFit& fit, int scale, int quota) const;
  void Refit();

  const FeaturePool& pool_;
  const ScoreChannel channel_;
  const Recipe& recipe_;
  const std::vector<Lesson> lessons_;
  const double intercept_;
  std::vector<size_t> allowed_;
  std::vector<double> deviations_;  // of the allowed
  std::vector<size_t> chosen_;
  std::vector<int> thresholds_;
  std::vector<std::vector<uint8_t>> steps_;
  // A constant, the slopes of the chosen, and in the end their steps. The model has no place for
  // the constant, so its penalty grows until the features have taken it over.
  const std::vector<uint8_t> ones_;
  std::vector<Term> terms_;
};

// The members are set in the order of their declaration, and lessons_, intercept_ and terms_ each
// use earlier ones. The constant starts at -intercept_, which cancels all but 1/256 of the
// intercept, so that the first round starts with log-odds near 0.
ChannelTrainer::ChannelTrainer(const FeaturePool& pool, std::span<const Sample> samples,
                               ScoreChannel channel)
    : pool_(pool),
      channel_(channel),
      recipe_(kRecipes[channel]),
      lessons_(Lessons(samples, recipe_)),
      intercept_(double(kIntercepts[channel]) / kScorePerLogOdds),
      ones_(samples.size(), 255),
      terms_{{ones_, 1e-7, -intercept_}} {
  for (size_t i = 0; const Candidate& candidate : pool.candidates()) {
    if (LongerSide(candidate.rect) <= recipe_.longest_sides[candidate.scale]) allowed_.push_back(i);
    ++i;
  }
  deviations_.resize(allowed_.size());
  dataset::ParallelFor(allowed_.size(), [&](size_t i) {
    // The cap keeps the squares within 32 bits: 16384 * 255 * 255 is about 1.07e9.
    const std::span some = pool.shares(allowed_[i]).first(std::min<size_t>(samples.size(), 16384));
    uint32_t sum = 0, squares = 0;
    for (const uint8_t value : some) sum += value, squares += value * value;
    // The root of the summed squared distances from the mean. The 1 keeps a constant column from
    // giving 0, by which AddShortlist would divide.
    deviations_[i] = std::sqrt(squares - Square(double(sum)) / some.size() + 1);
  });
}

// The best of each stretch of the pool, so that the list is varied.
void ChannelTrainer::AddShortlist(const LocalLoss& loss) {
  // Each stretch writes its own entry, so the threads need no lock. With 10000 allowed features,
  // stretch 3 looks at entries 60 to 79.
  std::vector<size_t> shortlist(kShortlist);
  dataset::ParallelFor(kShortlist, [&](size_t stretch) {
    double best = -1;
    for (size_t i = stretch * allowed_.size() / kShortlist;
         i < (stretch + 1) * allowed_.size() / kShortlist; ++i) {
      // Dividing by the deviation keeps a column from winning merely because its values vary
      // widely.
      const double pull = std::abs(loss.Pull(pool_.shares(allowed_[i]))) / deviations_[i];
      if (pull > best && !std::ranges::count(chosen_, allowed_[i]))
        best = pull, shortlist[stretch] = allowed_[i];
    }
  });
  for (const size_t candidate : shortlist) {
    chosen_.push_back(candidate);
    // The coefficient is 0, so the log-odds do not change and a loss taken before the shortlist
    // remains valid.
    terms_.push_back(Slope(candidate));
  }
}

// Fills one scale's table up to `quota`, then trades its worst features for better ones.
void ChannelTrainer::Exchange(StepwiseFit& fit, int scale, int quota) const {
  // Looks only at this scale's features that are in, or only at those that are out. Of the first
  // it toggles the one with the lowest Worth, of the others the one with the highest.
  const auto toggle_best = [&](bool in) {
    size_t best = 0;
    for (size_t i = 1; i < terms_.size(); ++i) {
      if (ScaleOf(chosen_[i - 1]) != scale || fit.IsIn(i) != in) continue;
      if (best == 0 || (fit.Worth(i) < fit.Worth(best)) == in) best = i;
    }
    fit.Toggle(best);
    return best;
  };
  for (size_t i = 1; i < terms_.size(); ++i)
    quota -= fit.IsIn(i) && ScaleOf(chosen_[i - 1]) == scale;
  for (; quota > 0; --quota) toggle_best(false);
  for (int i = 0; i < kExchangesPerRound; ++i) {
    const size_t entered = toggle_best(false);
    // One enters before one leaves, so the table is back at its quota after each trade. If the
    // newcomer is itself the worst, the trade changed nothing and more of them would repeat it.
    if (toggle_best(true) == entered) break;
  }
}

void ChannelTrainer::ChooseFeatures(int round) {
  const LocalLoss loss = Loss();
  const size_t present = terms_.size();
  AddShortlist(loss);
  // Ten rounds take the penalty from 1e-7 to about 1, so the features take over the constant's
  // part gradually.
  terms_[0].penalty *= 5;
  StepwiseFit fit = loss.NewtonStep(terms_);
  // The features of earlier rounds start out in the fit; the shortlist has to earn its place in
  // Exchange.
  for (size_t i = 0; i < present; ++i) fit.Toggle(i);
  // A table of 100 would get quotas of 20, 40, 60, 80 and 100 in the first five rounds, and 100
  // from then on.
  for (int scale = 0; scale < kScaleCount; ++scale)
    Exchange(fit, scale,
             kTableSizes[scale][channel_] * std::min(round + 1, kGrowingRounds) / kGrowingRounds);

  // Runs downwards, so that an erasure moves only entries that were already handled.
  for (size_t i = terms_.size(); i-- > 0;) {
    terms_[i].coefficient = fit.Coefficient(i);
    if (fit.IsIn(i)) continue;
    terms_.erase(terms_.begin() + i);
    chosen_.erase(chosen_.begin() + (i - 1));
  }
}

// One Newton step with every term in.
void ChannelTrainer::Refit() {
  StepwiseFit fit = Loss().NewtonStep(terms_);
  for (size_t i = 0; i < terms_.size(); ++i) fit.Toggle(i);
  for (size_t i = 0; i < terms_.size(); ++i) terms_[i].coefficient = fit.Coefficient(i);
}

void ChannelTrainer::FitSteps() {
  // Holds the constant close to 0 from here on, since Write leaves it out. The refit comes before
  // the thresholds are chosen, so that they answer the residuals of the model without it.
  terms_[0].penalty = 1e3;
  Refit();
  const LocalLoss loss = Loss();
  for (const size_t candidate : chosen_) {
    const std::span shares = pool_.shares(candidate);
    const int threshold = thresholds_.emplace_back(BestThreshold(shares, loss));
    // The terms keep views of these columns. When steps_ grows, its inner vectors are moved and
    // keep their buffers, so the views stay valid.
    std::vector<uint8_t>& step = steps_.emplace_back(shares.size());
    std::ranges::transform(shares, step.begin(), [&](int v) { return v > threshold ? 255 : 0; });
    terms_.push_back({step, kStepPenalty * recipe_.caution});
  }
  // A Newton step is exact only for the second-order loss around its starting point, so the second
  // refit starts from the result of the first.
  Refit();
  Refit();
}

void ChannelTrainer::Write(Model& model) const {
  const auto rounded = [](double value) { return SaturateCast<int16_t>(std::round(value)); };
  // The next free entry of each scale's table. chosen_ mixes the scales, so each needs its own
  // position.
  int next[] = {TableStart(0, channel_), TableStart(1, channel_)};
  for (size_t i = 0; i < chosen_.size(); ++i) {
    const auto [scale, rect, label] = pool_.candidates()[chosen_[i]];
    const double slope = terms_[1 + i].coefficient;
    // A step's column holds 255 where it applies, which adds coefficient * 255 / 256 to the
    // log-odds.
    const double step = terms_[1 + chosen_.size() + i].coefficient * 255 / kOneQ8;
    // The threshold goes from rounded Q8 to Q16. For 10 it is 2687, the last Q16 value that still
    // rounds to 10, as 2688 is 10.5 in Q8. A bonus of 0.25 log-odds is written as 16384, and from
    // about 0.5 on it saturates.
    model[next[scale]++] = {.offset = uint16_t(rect.y * (kPatchSide >> scale) + rect.x),
                            .width = int8_t(rect.width),
                            .height = int8_t(rect.height),
                            .label = uint8_t(label),
                            .threshold = uint16_t(thresholds_[i] * kOneQ8 + kOneQ8 / 2 - 1),
                            .bonus = rounded(step * kScorePerLogOdds),
                            .weight = rounded(slope * 32 * kScorePerLogOdds / kOneQ16)};
  }
}

}  // namespace

// Writes only this channel's entries of `model`, so the channels can be trained in any order.
void TrainChannel(const FeaturePool& pool, std::span<const Sample> samples, ScoreChannel channel,
                  Model& model) {
  ChannelTrainer trainer(pool, samples, channel);
  for (int round = 0; round < kRounds; ++round) trainer.ChooseFeatures(round);
  trainer.FitSteps();
  trainer.Write(model);
}

}  // namespace vxcam::face::age_gender::training
