// Iteratively reweighted least squares with Andrews' sine weights.
#include "engines/superphoto/registration/robust_fit.h"

#include "engines/superphoto/registration/per_point.h"
#include "engines/superphoto/registration/rank.h"

namespace vxcam::superphoto {
namespace {

constexpr int kMaxRounds = 20;
constexpr float kDeviationPerMad = 1.4826f;  // of a normal distribution
constexpr double kExactBelow = 1e-7;
constexpr double kWindow = 3.14;  // in deviations
constexpr float kLeastWeight = 0.0001f;
constexpr size_t kTooFewForMedian = 5;

// From the median absolute deviation.
float RobustDeviation(std::span<const float> values, std::span<float> room) {
  // For 1, 2, 3, 4 and 100 the median is 3 and the deviations are 2, 1, 0, 1 and 97. Their median
  // is 1, so the result is 1.4826 and the outlier has no pull. The room must be as long as the
  // values, as its median is taken over its full length.
  const float median = vdMedianFloat(values);
  for (size_t i = 0; i < values.size(); ++i) room[i] = std::abs(values[i] - median);
  return vdMedianFloat(room) * kDeviationPerMad;
}

// Returns the number of residuals inside the window.
int WeighResiduals(std::span<const float> residuals, float deviation, std::span<float> weights) {
  const float scale = 1 / deviation;
  int inside = 0;
  for (size_t i = 0; i < residuals.size(); ++i) {
    const double u = residuals[i] * scale;
    weights[i] = kLeastWeight;
    // Written as a negation so that a residual that is not a number also keeps the least weight.
    if (!(u < kWindow)) continue;
    // At 0 the quotient would be 0 / 0, so its limit of 1 is used. At u = 1.57 it is about 0.64,
    // and it fades to nearly 0 at the window's edge, which lies just below pi, before the sine
    // turns negative.
    weights[i] += u == 0 ? 1 : float(std::sin(u) / u);
    ++inside;
  }
  return inside;
}

}  // namespace

template <typename Real>
int vdFitAffineIRLS(Matches matches, Affine<Real>& affine, Similarity* similarity) {
  PerPoint<float> residuals(matches.size()), deviations(matches.size()), weights(matches.size());
  // Leaves both outputs as they were.
  if (!residuals || !deviations || !weights) return 0;
  // If the first round already stops, the similarity is fitted with these equal weights.
  std::ranges::fill(weights.span(), 1.0f);
  int inside = 0;
  for (int round = 0; round < kMaxRounds; ++round) {
    // The first round weighs the matches by the motion passed in, so the caller must supply a
    // starting fit.
    vdAffineResiduals(matches, affine, residuals.span());
    const float deviation = RobustDeviation(residuals.span(), deviations.span());
    // The weights divide by this deviation, so a vanishing one ends the rounds and keeps the last
    // motion, weights and count.
    if (deviation < kExactBelow) break;
    // Counts against the motion from before this round's refit.
    inside = WeighResiduals(residuals.span(), deviation, weights.span());
    vdFitAffineWLS(matches, affine, weights.span());
  }
  if (similarity) *similarity = vdFitSimilarityDisplacement(matches, weights.span());
  return inside;
}

template <typename Real>
float vdAffineRegionError(Matches matches, const Affine<Real>& affine, MatchRegion region) {
  PerPoint<float> room(matches.size());
  if (!room) return kNoFitError;
  size_t count = 0;
  for (const _VDMatch& match : matches) {
    if (region.Contains(match)) room[count++] = ResidualLength(match, affine);
  }
  const std::span residuals = room.span().first(count);
  // So few residuals can hide a bad match behind their median, so the higher quartile is reported
  // instead.
  const bool cautious = std::is_same_v<Real, double> && count <= kTooFewForMedian;
  return cautious ? vdUpperQuartileFloat(residuals) : vdMedianFloat(residuals);
}

Similarity vdFitSimilarityDisplacement(Matches matches, std::span<const float> weights) {
  SimilaritySums sums;
  for (size_t i = 0; i < matches.size(); ++i) {
    // Positions are the second points and displacements point backwards: a match from (1, 0) to
    // (3, 0) adds a displacement of -2 at x = 3.
    sums.Add(TargetOf(matches[i]), SourceOf(matches[i]) - TargetOf(matches[i]), weights[i]);
  }
  return vdSolveSimilarityWLS(sums);
}

// The template bodies are in this file, so other files can link only to the types instantiated
// here.
template int vdFitAffineIRLS(Matches, Affine<float>&, Similarity*);
template int vdFitAffineIRLS(Matches, Affine<double>&, Similarity*);
template float vdAffineRegionError(Matches, const Affine<float>&, MatchRegion);
template float vdAffineRegionError(Matches, const Affine<double>&, MatchRegion);

}  // namespace vxcam::superphoto
