// The best of three age scores, then the gender score of that age.
#include "engines/face/age_gender/decision.h"

#include <cstdlib>
#include <numeric>

namespace vxcam::face::age_gender {
namespace {

// Averages a track's scores and turns five scores into an age and a gender, with confidences.
// Decide picks the highest age score, measures its lead over the runner-up, and reads the gender
// from the score that belongs to that age. A tracked face passes its trimmed means in place of raw
// scores.
int32_t Confidence(int64_t margin, int margin_shift) {
  return int32_t(std::min<int64_t>(std::abs(margin) * 100 >> (16 + margin_shift), 100));
}

}  // namespace

void ScoreHistory::Add(const Scores& scores) {
  for (int channel = 0; channel < kChannelCount; ++channel)
    rings_[channel][next_] = scores[channel];
  next_ = (next_ + 1) % kLength;
}

Scores ScoreHistory::TrimmedMeans() const {
  Scores means;
  std::ranges::transform(rings_, means.begin(), [](const auto& ring) {
    const auto [lowest, highest] = std::ranges::minmax(ring);
    // Two different extremes leave eight scores, hence the shift by 3. A track's first score
    // stands against nine zeros, so it is itself an extreme and drops out, and the mean is 0.
    const int64_t trimmed = lowest == highest ? lowest : int64_t{lowest} + highest;
    return int32_t((std::accumulate(ring, ring + kLength, int64_t{0}) - trimmed) >> 3);
  });
  return means;
}

void Decide(const Scores& scores, int margin_shift, Verdict& verdict) {
  const int32_t adult = scores[kIsAdult], child = scores[kIsChild], infant = scores[kIsInfant];
  const int32_t best = std::max({adult, child, infant});
  const auto set_age = [&](int32_t code, int32_t runner_up) {
    verdict.age.code = code;
    if (runner_up != 0)
      verdict.age.confidence = Confidence(int64_t{best} - runner_up, margin_shift);
  };
  const auto gender = [&](int32_t score) {
    return Finding{score > 0 ? kFaFemale : kFaMale, Confidence(score, margin_shift)};
  };
  // Ties go to adult, then to child: five zeros give kFaAdult, and kFaMale with confidence 0.
  if (adult == best) {
    set_age(kFaAdult, std::max(child, infant));
    verdict.gender = gender(scores[kAdultIsFemale]);
  } else if (child == best) {
    set_age(kFaChild, std::max(adult, infant));
    verdict.gender = gender(scores[kChildIsFemale]);
  } else if (infant > 0 && adult < 0) {
    set_age(kFaInfant, std::max(adult, child));
    verdict.gender = {kFaUndecided, Confidence(std::max(adult, child), margin_shift)};
  } else {
    // The infant score led, but it was not above 0 or the adult score was not below 0; earlier
    // findings are wiped too.
    verdict = {};
  }
}

}  // namespace vxcam::face::age_gender
