// Sets a cascade's thresholds from the running scores of positives.
#include "tools/face_trainer/calibration.h"

#include <cmath>
#include <numeric>

namespace vxcam::face::training {
namespace {

// The early loss is spent mostly on the first learners, which every window pays for.
constexpr float kLossHalfLife = 8;  // learners
// TakeNext applies this limit to the positives as well, since it goes through both sets again for
// every candidate.
constexpr size_t kNegativesJudged = 3000;

// A sample on its way through the cascade.
struct Trace {
  std::vector<int16_t> responses;  // by learner, in the order of the tables
  int32_t score = 0;
};

// Looks up each learner's response once, so that CalibrateForSpeed can try orders without reading
// the samples again.
std::vector<Trace> Traces(const Tables& tables, std::span<const Sample> samples) {
  std::vector<Trace> traces(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    traces[i].responses.reserve(tables.learners.size());
    for (const FdWeakLearner& learner : tables.learners)
      traces[i].responses.push_back(
          tables.responses[learner.table + samples[i].Bin(learner.feature)]);
  }
  return traces;
}

// The score after the whole cascade, which does not depend on the order of the learners.
int32_t Total(const Trace& trace) {
  return std::accumulate(trace.responses.begin(), trace.responses.end(), 0);
}

// The rank counts from 0 and must be below the number of traces. Works on a copy of the values, so
// the traces keep their order.
template <typename Value>
int32_t NthLowest(const std::vector<Trace>& traces, size_t rank, Value value) {
  std::vector<int32_t> values;
  for (const Trace& trace : traces) values.push_back(value(trace));
  std::nth_element(values.begin(), values.begin() + rank, values.end());
  return values[rank];
}

// How many of the positives' deviations the negatives lie below them after one more learner.
double Separation(std::span<const Trace> positives, std::span<const Trace> negatives,
                  size_t learner) {
  double sum = 0, squares = 0, negative_sum = 0;
  for (const Trace& trace : positives) {
    const double score = trace.score + trace.responses[learner];
    sum += score;
    squares += Square(score);
  }
  for (const Trace& trace : negatives) negative_sum += trace.score + trace.responses[learner];
  const double mean = sum / positives.size();
  // The 1 under the root avoids a division by zero when all positives score the same. Positives
  // with mean 100 and variance 24 against negatives with mean 80 give 20 / 5 = 4.
  return (mean - negative_sum / negatives.size()) /
         std::sqrt(squares / positives.size() - Square(mean) + 1);
}

// Takes the learner out of `waiting` that should run next; it stays within the current stage.
size_t TakeNext(std::vector<size_t>& waiting, const Tables& tables,
                std::span<const Trace> positives, std::span<const Trace> negatives) {
  const auto census = [&](size_t learner) {
    return IsCensus(tables.learners[learner].feature.type);
  };
  const auto head = [](std::span<const Trace> traces) {
    return traces.first(std::min(traces.size(), kNegativesJudged));
  };
  size_t best = waiting.front();
  double best_separation = -INFINITY;
  for (const size_t learner : waiting) {
    // `waiting` stays in table order, so the learners at its front that are of one kind form the
    // current stage. Of two rectangles, a census and another rectangle, only the first two
    // compete. Without negatives the front one is taken, which keeps the table order.
    if (negatives.empty() || census(learner) != census(waiting.front())) break;
    const double separation = Separation(head(positives), head(negatives), learner);
    if (separation > best_separation)
      std::tie(best, best_separation) = std::pair(learner, separation);
  }
  std::erase(waiting, best);
  return best;
}

}  // namespace

Tables Quantise(std::span<const Learner> learners) {
  float widest = 0;
  for (const Learner& learner : learners) {
    const auto [least, most] = std::ranges::minmax(learner.log_odds);
    widest = std::max(widest, most - least);
  }
  // Finer steps would only lengthen the files.
  constexpr float kStepsPerLogOdds = 64;
  // One scale serves all tables, so that summed responses stay in proportion to summed log odds.
  // The second bound keeps the widest table within kMaxResponse.
  const float steps = std::min(kStepsPerLogOdds, kMaxResponse / widest);
  Tables tables;
  for (const Learner& learner : learners) {
    // The table starts where the responses end so far, so this must come before they are appended.
    // The threshold is filled in by calibration.
    tables.learners.push_back({learner.feature, uint16_t(tables.responses.size()), 0});
    // Taking off the minimum makes every response zero or more: at 64 steps, log odds of -0.5,
    // 0.25 and 1 become 0, 48 and 96. The constant removed does no harm, as thresholds are set
    // from these same scores.
    const float least = std::ranges::min(learner.log_odds);
    for (const float value : learner.log_odds)
      tables.responses.push_back(int16_t(std::lround((value - least) * steps)));
  }
  return tables;
}

Cascade Calibrate(const Tables& tables, std::span<const Sample> positives, CalibrationGoal goal) {
  return CalibrateForSpeed(tables, positives, {}, goal);
}

Cascade CalibrateForSpeed(const Tables& tables, std::span<const Sample> positive_samples,
                          std::span<const Sample> negative_samples, CalibrationGoal goal) {
  std::vector<Trace> positives = Traces(tables, positive_samples);
  std::vector<Trace> negatives = Traces(tables, negative_samples);
  // The final threshold: with a recall of 0.75 and 1000 positives it is the score of rank 250.
  // There must be at least one positive, and the recall must be above 0.
  const int32_t offset = NthLowest(positives, size_t((1 - goal.recall) * positives.size()), Total);
  const int32_t median = NthLowest(positives, positives.size() / 2, Total);
  // Positives that would fail at the end leave first, so that they do not use up the early loss.
  // The median above is still that of all positives.
  std::erase_if(positives, [&](const Trace& trace) { return Total(trace) < offset; });
  const size_t passing = positives.size();

  // A 16.16 factor that brings the median's margin over the offset to goal.median_score: a margin
  // of 500 and a goal of 100 give 13107, about 0.2. A margin of zero is treated as 1.
  Cascade cascade = {{}, uint32_t(goal.median_score * kOneQ16 / std::max(median - offset, 1))};
  std::vector<size_t> waiting(tables.learners.size());
  std::iota(waiting.begin(), waiting.end(), 0);
  while (!waiting.empty()) {
    const size_t next = TakeNext(waiting, tables, positives, negatives);
    FdWeakLearner& learner = cascade.learners.emplace_back(tables.learners[next]);
    for (auto* traces : {&positives, &negatives}) {
      for (Trace& trace : *traces) trace.score += trace.responses[next];
    }
    const float done = cascade.learners.size();
    // The loss allowed so far, as a total. With 1000 passing and an early loss of 0.25 it is 27
    // after one learner and 125 after eight, nearing 250 later on.
    const auto may_be_lost = size_t(goal.early_loss * passing * done / (done + kLossHalfLife));
    // Does not exceed the allowance, which only grows, so the rank below cannot fall under zero.
    const size_t lost = passing - positives.size();
    // The last threshold decides on the full score. Earlier ones are capped at the offset: as
    // Quantise makes no response negative, a score that has reached it can no longer end below.
    learner.threshold =
        waiting.empty()
            ? offset
            : std::min(offset, NthLowest(positives, may_be_lost - lost,
                                         [](const Trace& trace) { return trace.score; }));
    // Drops what this learner rejects, so that the next choice and threshold rest on the samples
    // still running.
    for (auto* traces : {&positives, &negatives})
      std::erase_if(*traces, [&](const Trace& trace) { return trace.score < learner.threshold; });
  }
  return cascade;
}

}  // namespace vxcam::face::training
