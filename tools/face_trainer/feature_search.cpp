// Ranks candidate features by histograms of the samples' errors.
#include "tools/face_trainer/feature_search.h"

#include <bit>
#include <numeric>
#include <tuple>

namespace vxcam::face::training {
namespace {

// Greedy choice of features for a booster. Grow gathers candidates of one kind, draws samples in
// proportion to their errors and stores the bin of each candidate for each drawn sample. It then
// repeats a round: rank by the booster's present errors, give the best feature to the booster,
// drop the weakest candidates. The draw and the bins stay fixed during a call, and only the
// weights are renewed. The runners-up go into promising_, which seeds the next rectangle search,
// so calls depend on the ones before them.
constexpr int kDrawnSamples = 28'000;
constexpr size_t kRectangleCandidates = 8000;
constexpr size_t kPromisingPerChoice = 40;
constexpr int kVariantsPerPromising = 6;
constexpr size_t kFewestCandidates = 1200;

constexpr int kLeastShift = 2;
constexpr int kMostShift = 9;

// A sample that stands for 1 / chance others.
struct Drawn {
  size_t sample;
  float chance;
};

// Goes through the samples in ascending order, so the drawn positives stay in front of the
// negatives; Gain relies on that split.
std::vector<Drawn> DrawByError(const Booster& booster, dataset::Random& random) {
  double total = 0;
  for (size_t i = 0; i < booster.samples().size(); ++i) total += booster.Error(i);
  std::vector<Drawn> drawn;
  for (size_t i = 0; i < booster.samples().size(); ++i) {
    // With a total error of 56,000, a sample with error 1 is drawn with chance 0.5, and errors of
    // 2 or more are certain to be in.
    const float chance = std::min(float(booster.Error(i) * kDrawnSamples / total), 1.f);
    if (random.Chance(chance)) drawn.push_back({i, chance});
  }
  return drawn;
}

// The finest bins at which few of the positives saturate.
uint8_t FitShift(FdFeature feature, const Booster& booster) {
  constexpr int kTrials = 100, kMostSaturated = 2;
  // Shift 9 is the fallback and is not itself tested: the loop ends there if all finer shifts
  // saturate too often.
  for (feature.shift = kLeastShift; feature.shift < kMostShift; ++feature.shift) {
    const auto saturated =
        std::ranges::count_if(booster.samples().first(kTrials), [&](const Sample& sample) {
          const int bin = sample.Bin(feature);
          // Both end bins count, as they also collect the responses that lie beyond them.
          return bin == 0 || bin == BinCount(feature.type) - 1;
        });
    if (saturated <= kMostSaturated) break;
  }
  return feature.shift;
}

struct Candidate {
  FdFeature feature;
  // Points into a buffer that Grow owns, so sorting and erasing candidates moves only the pointer.
  const uint8_t* bins;  // by drawn sample
  float gain = 0;
};

// The share of the squared error that a table over these bins would remove, up to a factor.
float Gain(const Candidate& candidate, std::span<const float> weights, size_t positives,
           float prior) {
  // Neighbouring samples go to different histograms, so that their additions overlap.
  constexpr size_t kLanes = 4;
  // 256 columns take any uint8_t, so filling needs no range check.
  float histograms[2][kLanes][256] = {};
  for (size_t i = 0; i < positives; ++i) histograms[1][i % kLanes][candidate.bins[i]] += weights[i];
  for (size_t i = positives; i < weights.size(); ++i)
    histograms[0][i % kLanes][candidate.bins[i]] += weights[i];
  float gain = 0;
  for (int bin = 0; bin < BinCount(candidate.feature.type); ++bin) {
    float negative = 0, positive = 0;
    for (size_t lane = 0; lane < kLanes; ++lane) {
      negative += histograms[0][lane][bin];
      positive += histograms[1][lane][bin];
    }
    // Bins that separate the classes score high: 30 against 10 with a prior of 20 adds 400 / 60 =
    // 6.7, while 20 against 20 adds nothing. The prior holds back bins with little weight: 2
    // against 0 adds 0.18 instead of 2.
    gain += Square(positive - negative) / (positive + negative + prior);
  }
  return gain;
}

// Must run again after each new learner, because it reads the errors afresh; the chances remain
// those of the draw.
void Rank(std::vector<Candidate>& candidates, const Booster& booster,
          std::span<const Drawn> drawn) {
  constexpr float kPriorSamples = 20;
  std::vector<float> weights;
  size_t positives = 0;
  for (const auto [sample, chance] : drawn) {
    // Dividing by the chance undoes the preference of the draw: error 0.2 drawn with chance 0.1
    // weighs 2.
    weights.push_back(booster.Error(sample) / chance);
    positives += sample < booster.positive_count();
  }
  const float prior =
      kPriorSamples * std::accumulate(weights.begin(), weights.end(), 0.f) / weights.size();
  for (Candidate& candidate : candidates)
    candidate.gain = Gain(candidate, weights, positives, prior);
  // Stable, so candidates with equal gains keep their order and a run can be repeated.
  std::ranges::stable_sort(candidates, std::greater(), &Candidate::gain);
}

}  // namespace

void FeatureSearch::Grow(Booster& booster, int count, bool census) {
  std::vector<FdFeature> features = census ? CensusCandidates() : RectangleCandidates(booster);
  // A feature that the booster already uses is not offered again.
  for (const Learner& learner : booster.learners()) std::erase(features, learner.feature);
  const std::vector<Drawn> drawn = DrawByError(booster, random_);

  // Setting a bit never lowers the number, so rows cannot overlap: 27,800 becomes 27,864.
  const size_t stride = drawn.size() | 64;  // keeps the rows out of each other's cache sets
  std::vector<uint8_t> bins(features.size() * stride);
  for (size_t i = 0; i < drawn.size(); ++i) {
    const Sample& sample = booster.samples()[drawn[i].sample];
    for (size_t f = 0; f < features.size(); ++f) bins[f * stride + i] = sample.Bin(features[f]);
  }
  std::vector<Candidate> candidates;
  // These pointers hold only as long as `bins` is not resized.
  for (size_t f = 0; f < features.size(); ++f)
    candidates.push_back({features[f], &bins[f * stride]});

  // Cleared only now, since RectangleCandidates has just read it.
  promising_.clear();
  for (int i = 0; i < count; ++i) {
    Rank(candidates, booster, drawn);
    booster.AddLearner(candidates.front().feature);
    candidates.erase(candidates.begin());
    // Needs at least 40 candidates to be left. The same feature may be added in several rounds;
    // RectangleCandidates removes the repeats.
    for (size_t k = 0; k < kPromisingPerChoice; ++k) promising_.push_back(candidates[k].feature);
    // Of 1,577 candidates 1,051 stay; below the limit, a round removes only its winner.
    if (candidates.size() > kFewestCandidates) candidates.resize(candidates.size() * 2 / 3);
  }
}

std::vector<FdFeature> FeatureSearch::CensusCandidates() const {
  std::vector<FdFeature> features;
  for (uint8_t type = kFirstCensus; type <= kLastCensus; ++type) {
    for (uint8_t y = 1; y <= window_size_ - 2; ++y) {
      // Centres keep one pixel from the border: a window of 22 gives 1 to 20 each way, 400
      // features per type.
      for (uint8_t x = 1; x <= window_size_ - 2; ++x) features.push_back({type, x, y, 1, 1, 0});
    }
  }
  return features;
}

// There are too many rectangles to try them all, so the search climbs from the last call's best.
std::vector<FdFeature> FeatureSearch::RectangleCandidates(const Booster& booster) {
  std::vector<FdFeature> features;
  // Ten choices leave 400 features, which become 2,800 entries here; random ones fill up the rest.
  // On the first call all are random.
  for (const FdFeature& feature : promising_) {
    features.push_back(feature);
    for (int i = 0; i < kVariantsPerPromising; ++i) features.push_back(Vary(feature));
  }
  while (features.size() < kRectangleCandidates) features.push_back(RandomRectangle());
  // Leaves out the shift, which is fitted anew below.
  const auto shape = [](const FdFeature& f) { return std::tuple(f.type, f.x, f.y, f.w, f.h); };
  // unique only removes neighbours that are equal, so equal shapes must first be brought together.
  std::ranges::sort(features, {}, shape);
  features.erase(std::ranges::unique(features, {}, shape).begin(), features.end());
  for (FdFeature& feature : features) feature.shift = FitShift(feature, booster);
  return features;
}

FdFeature FeatureSearch::RandomRectangle() {
  const auto anchor = [&] { return uint8_t(1 + random_.Below(window_size_)); };
  // Log-uniform, so small units are as well covered as large ones: 1 to 2 comes up as often as 8
  // to 16.
  const auto unit = [&] { return uint8_t(random_.LogUniform(1, 0.75f * window_size_)); };
  for (;;) {
    const auto type = uint8_t(kEdgeAcross + random_.Below(kFeatureTypeCount - kEdgeAcross));
    // Items in braces are evaluated from left to right, which fixes the order of the random draws.
    const FdFeature feature = {type, anchor(), anchor(), unit(), unit(), 0};
    if (FitsWindow(feature, window_size_)) return feature;
  }
}

FdFeature FeatureSearch::Vary(FdFeature feature) {
  const auto nudge = [&](uint8_t value) {
    // Moves by -1, 0 or 1 but never below 1, so a value of 1 stays or becomes 2.
    return uint8_t(std::max(value + random_.Below(3) - 1, 1));
  };
  const FdFeature variant = {feature.type,     nudge(feature.x), nudge(feature.y),
                             nudge(feature.w), nudge(feature.h), 0};
  // A variant that leaves the window is replaced by the feature itself, a repeat that is removed
  // later.
  return FitsWindow(variant, window_size_) ? variant : feature;
}

}  // namespace vxcam::face::training
