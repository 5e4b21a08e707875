// Runs a window through a cascade.
#include "engines/face/detector/cascade/cascade.h"

#include <utility>

#include "engines/face/detector/cascade/feature_bin.h"

namespace vxcam::face {
namespace {

// Walks a window through a model's learners, adding one table response for each and stopping at
// the first miss that is not forgiven. FdForgivenMisses sets the allowance beforehand. FdEvalStage
// picks the orientation's evaluator once per window, so the learner loop has no orientation to
// test.
template <FdOrientation kOrientation>
[[gnu::flatten]] int Evaluate(const FdWindow& window, const FdCascadeModel& model,
                              int forgiven_misses) {
  const int16_t* const responses = model.responses;
  int32_t score = 0;
  for (const FdWeakLearner& learner : model.learners) {
    const int bin = AnyFeatureBin<kOrientation>(window, learner.feature);
    const int32_t response = responses[learner.table + bin];
    if (score + response >= learner.threshold) {
      score += response;
      continue;
    }
    // With thresholds 100 and 130 and a score of 120, a response of 5 misses; if forgiven, the
    // score becomes 150, again 20 above.
    const ptrdiff_t index = &learner - model.learners.data();
    if (forgiven_misses-- <= 0 || index < StrictPrefix(model)) return kWindowRejected;
    // The window keeps the margin that it had before the miss.
    score += learner.threshold - model.learners[index - 1].threshold;
  }
  return int(model.score_scale * uint32_t(score - model.learners.back().threshold) >> 16);
}

}  // namespace

int FdForgivenMisses(const FdCascadeModel& model, int miss_budget, bool halved) {
  if (miss_budget <= 0) return 0;
  // With 80 learners the prefix is 10, so a budget of 64 forgives 5 misses, or 3 when halved;
  // rounding up keeps a single miss from becoming none.
  const int misses = miss_budget * StrictPrefix(model) >> 7;
  return halved ? (misses + 1) >> 1 : misses;
}

int FdEvalStage(const FdWindow& window, FdOrientation orientation, const FdCascadeModel& model,
                int forgiven_misses) {
  static constexpr auto kByOrientation = []<int... kAll>(std::integer_sequence<int, kAll...>) {
    return std::array{Evaluate<FdOrientation(kAll)>...};
  }
  (std::make_integer_sequence<int, kOrientationCount>());
  return kByOrientation[orientation](window, model, forgiven_misses);
}

}  // namespace vxcam::face
