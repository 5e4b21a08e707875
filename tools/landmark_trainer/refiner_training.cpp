// Gentle AdaBoost of the true position against its surroundings, over a random pool of features.
#include "tools/landmark_trainer/refiner_training.h"

#include "tools/landmark_trainer/least_squares.h"

namespace vxcam::face::landmarks::training {
namespace {

using dataset::Random;

// TrainRefiners first boosts a refiner for each refined point, then chooses search ranges for all
// of them together. Boost draws a pool of random features, measures them once on true and wrong
// positions, and sorts the ratios into bins, so that the search for a stump needs just histograms
// of the current weights. ChooseRanges has to come second, because it judges a range by running
// the whole level with the boosted refiners in place. Throughout, examples come in groups of
// kExamplesPerSample with the true position first, and labels and weights are found by that order.
constexpr int kReach = 14;  // of a feature from the window's position
constexpr size_t kPoolSize = 700;
constexpr size_t kMaxSamples = 7000;
constexpr int kExamplesPerSample = 3;  // the first is the true position
constexpr int kBins = 32;
constexpr double kVoteUnit = 65536;

HaarFeature RandomFeature(Random& random) {
  const auto type = uint8_t(kRightMinusLeft + random.Below(4));
  // A side is a multiple of what its type divides it into, so the parts are equal: for thirds 3,
  // 6, 9 or 12, for halves an even number up to 14.
  const auto side = [&](int multiple) { return multiple * (1 + random.Below(kReach / multiple)); };
  const int width = side(type == kOuterMinusMiddle ? 3 : type == kBottomMinusTop ? 1 : 2);
  const int height = side(type == kBottomMinusTop || type == kDiagonal ? 2 : 1);
  // The corner is drawn so that the feature ends within kReach: a width of 12 leaves 0 to 2 for x.
  return {uint8_t(random.Below(kReach - width + 1)), uint8_t(random.Below(kReach - height + 1)),
          uint8_t(width), uint8_t(height), type};
}

// A pixel that the refiner will meet and should turn down.
Point WrongPixel(Point truth, int side, Random& random) {
  // A patch 100 pixels wide gives 1.6 and 3.68 pixels, so the ring grows with the patch.
  const float nearest = 1.1f + side / 200.f, farthest = 2.3f * nearest;
  for (;;) {
    const Point pixel =
        WholePixels(truth + InQ10({random.Within(farthest), random.Within(farthest)}));
    // Measured after rounding to a whole pixel, since rounding can bring a point closer to the
    // truth than it was drawn.
    if (Length(InPixels(pixel * kOneQ10 - truth)) >= nearest) return pixel;
  }
}

// Q15 difference over sum: a row for each feature, a column for each example.
MatrixOf<int16_t> MeasurePool(std::span<const Sample> samples, int point,
                              std::span<const HaarFeature> pool, Random& random) {
  constexpr int kSide = kReach + 2;
  MatrixOf<int16_t> ratios(pool.size(), samples.size() * kExamplesPerSample);
  uint32_t sums[kSide * kSide];
  const PlaneView<uint32_t> integral(sums, kSide, kSide);
  for (size_t example = 0; example < ratios.columns; ++example) {
    const Sample& sample = samples[example / kExamplesPerSample];
    const ConstPlane patch = sample.pixels();
    const Point pixel = example % kExamplesPerSample == 0
                            ? WholePixels(sample.truth[point])
                            : WrongPixel(sample.truth[point], patch.width, random);
    // Near the border the window is moved inwards to stay in the patch, so the feature is then
    // measured off its usual place. Both axes are held by the width, which takes patches to be
    // square and at least kSide wide.
    const auto origin = [&](int at) {
      return std::clamp(at - kRefinerOffset, 0, patch.width - kSide);
    };
    Integrate(patch.Crop({origin(pixel.x), origin(pixel.y), kSide, kSide}), integral);
    for (size_t f = 0; f < pool.size(); ++f) {
      const auto [difference, sum] = MeasureHaar(integral, 0, 0, pool[f]);
      // Dividing by the sum makes the ratio independent of brightness scale: a difference of half
      // the sum gives 16384. A difference equal to the sum would give 32768 and saturates to
      // 32767. A window with no light gets the lowest value instead of a division by zero.
      ratios[f][example] = sum ? SaturateCast<int16_t>(32768.f * difference / sum) : INT16_MIN;
    }
  }
  return ratios;
}

// A feature's examples in bins of equal share; bin b begins at edges[b].
struct BinnedFeature {
  explicit BinnedFeature(std::span<const int16_t> ratios) : bins(ratios.size()) {
    // The edges are estimated from the first sixteenth of the examples, so there must be at least
    // 16. From 21000 ratios 1312 are sorted, and edge 1 is the one at index 41.
    std::vector<int16_t> sorted(ratios.begin(), ratios.begin() + ratios.size() / 16);
    std::ranges::sort(sorted);
    for (int b = 0; b < kBins; ++b) edges[b] = sorted[b * sorted.size() / kBins];
    for (size_t i = 0; i < ratios.size(); ++i) {
      // Counts the edges at or below the ratio. As the edges ascend, a bin is at least b exactly
      // when the ratio is at least edges[b], so a split by bins equals a threshold on the ratio.
      // Equal edges leave empty bins.
      for (int b = 1; b < kBins; ++b) bins[i] += ratios[i] >= edges[b];
    }
  }

  int16_t edges[kBins];
  std::vector<uint8_t> bins;
};

// The weighted mean label on each side of a bin's lower edge.
struct Split {
  // Below any gain that BestSplit can compute, as those are never negative, so the first split
  // tried replaces it.
  double gain = -1;
  int bin = 0;
  double below = 0;
  double above = 0;
};

Split BestSplit(const BinnedFeature& feature, std::span<const float> weights) {
  float right[kBins] = {}, wrong[kBins] = {};
  for (size_t i = 0; i < weights.size(); i += kExamplesPerSample) {
    right[feature.bins[i]] += weights[i];
    for (size_t j = i + 1; j < i + kExamplesPerSample; ++j) wrong[feature.bins[j]] += weights[j];
  }
  constexpr double kSmoothing = 10;  // examples
  double total = 0, balance = 0, total_below = 0, balance_below = 0;
  for (int b = 0; b < kBins; ++b) total += right[b] + wrong[b], balance += right[b] - wrong[b];
  Split best;
  for (int b = 1; b < kBins; ++b) {
    // Bins before b lie below its edge; the part above follows by subtracting from the totals.
    total_below += right[b - 1] + wrong[b - 1];
    balance_below += right[b - 1] - wrong[b - 1];
    // Right examples count as 1 and wrong ones as -1. With weights of 30 right and 10 wrong the
    // vote is 20 / (40 + 10) = 0.4 rather than 0.5, so a side with little weight votes weakly and
    // an empty one votes 0.
    const double below = balance_below / (total_below + kSmoothing);
    const double above = (balance - balance_below) / (total - total_below + kSmoothing);
    const double gain = below * balance_below + above * (balance - balance_below);
    if (gain > best.gain) best = {gain, b, below, above};
  }
  return best;
}

Refiner Boost(std::span<const Sample> samples, int point) {
  // Seeded by the point, so a refiner comes out the same in whatever order the points are trained.
  Random random(point);
  std::vector<HaarFeature> pool(kPoolSize);
  for (HaarFeature& feature : pool) feature = RandomFeature(random);
  const MatrixOf<int16_t> ratios = MeasurePool(samples, point, pool, random);
  std::vector<BinnedFeature> features;
  for (size_t f = 0; f < pool.size(); ++f) features.emplace_back(ratios[f]);

  std::vector<float> weights(ratios.columns, 1);
  // A true position weighs 2 against its two wrong ones at 1, so both labels start with equal
  // totals.
  for (size_t i = 0; i < weights.size(); i += kExamplesPerSample)
    weights[i] = kExamplesPerSample - 1;
  Refiner refiner = {};
  for (HaarStump& stump : refiner.stumps) {
    Split best;
    size_t chosen = 0;
    for (size_t f = 0; f < pool.size(); ++f) {
      if (const Split split = BestSplit(features[f], weights); split.gain > best.gain)
        best = split, chosen = f;
    }
    // The lower vote goes into the bias and the stump holds the difference, added when the ratio
    // reaches the edge. Votes of -0.3 and 0.5 give a bias of -19660 and a stump of 52428.
    stump = {pool[chosen], features[chosen].edges[best.bin],
             int32_t(kVoteUnit * (best.above - best.below))};
    refiner.bias += int32_t(kVoteUnit * best.below);
    for (size_t i = 0; i < weights.size(); ++i) {
      const double vote = features[chosen].bins[i] >= best.bin ? best.above : best.below;
      // Examples that the stump judges wrongly gain weight, the others lose it. The weights are
      // not scaled back, so kSmoothing is set against whatever total remains.
      weights[i] *= float(std::exp(i % kExamplesPerSample == 0 ? -vote : vote));
    }
  }
  return refiner;
}

// Gives each point the centred range under which the whole level leaves it nearest the truth.
void ChooseRanges(std::span<const Sample> samples, Refiners& refiners, const Fit& fit) {
  const int widest = MaxRefinerRange(samples[0].pixels().width);
  std::array<RefinerRange, kRefinerCount> best = {};
  std::vector<double> lowest(kRefinerCount, HUGE_VAL);
  for (int columns = 1; columns <= widest; columns += 2) {
    for (int rows = 1; rows <= widest; rows += 2) {
      const RefinerRange range = {(columns + 1) / 2, (rows + 1) / 2, columns, rows};
      // All refiners try the same range at once, so one run of the level measures it for every
      // point. A widest range of 5 takes 3 * 3 = 9 runs.
      for (Refiner& refiner : refiners) refiner.range = range;
      const PointErrors errors = MeanErrors(samples, fit);
      for (int i = 0; i < kRefinerCount; ++i) {
        // On a tie the range tried earlier stays, the one with fewer columns or, at equal columns,
        // fewer rows.
        if (errors[kRefinedPoints[i]] < lowest[i])
          lowest[i] = errors[kRefinedPoints[i]], best[i] = range;
      }
    }
  }
  // The loops leave the last range tried in the refiners, so the chosen ones have to be put back.
  for (int i = 0; i < kRefinerCount; ++i) refiners[i].range = best[i];
}

}  // namespace

void TrainRefiners(const Samples& samples, Refiners& refiners, const Fit& fit) {
  const std::span for_boosting = std::span(samples).last(std::min(samples.size(), kMaxSamples));
  ForEach(kRefinerCount, [&](size_t i) { refiners[i] = Boost(for_boosting, kRefinedPoints[i]); });
  // Ranges are chosen on the first 1500 samples and boosting takes the last 7000, so from 8500
  // samples on the two do not overlap. Fewer than 1500 would break the span's precondition.
  ChooseRanges(std::span(samples).first(1500), refiners, fit);
}

}  // namespace vxcam::face::landmarks::training
