// One choice between a local and a global fit, for tracked points and for feature matches.
#include "engines/superphoto/registration/affine_estimate.h"

#include "engines/superphoto/registration/per_point.h"

namespace vxcam::superphoto {
namespace {

// At 30 matches or fewer ChooseFit goes straight to the fit of all matches. From 31 on it first
// looks for a region that holds at least 30.
constexpr int kLeastToFit = 30;
constexpr int kLeastToJudge = 16;
// A local fit with an error up to and including this ends the search, and the fit to all matches
// is then not run.
constexpr float kGoodError = 1;

// Three regions around one centre, from the smallest up.
class Neighbourhoods {
 public:
  // A match is counted in each region that contains it, so the counts overlap. A smallest radius
  // of 100 with factors 2 and 3 gives radii of 100, 200 and 300.
  Neighbourhoods(Matches matches, MatchRegion smallest, double middle, double largest)
      : regions_{smallest, smallest.WithRadius(SaturateCast(middle * smallest.radius)),
                 smallest.WithRadius(SaturateCast(largest * smallest.radius))} {
    for (const _VDMatch& match : matches) {
      for (int i = 0; i < kCount; ++i) counts_[i] += regions_[i].Contains(match);
    }
  }

  // The first region to reach the count wins, even if a wider one holds far more.
  std::optional<MatchRegion> SmallestHolding(int count) const {
    for (int i = 0; i < kCount; ++i) {
      if (counts_[i] >= count) return regions_[i];
    }
    return std::nullopt;
  }
  MatchRegion everywhere() const { return regions_[0].WithRadius(MatchRegion::kEverywhere); }

 private:
  static constexpr int kCount = 3;

  MatchRegion regions_[kCount];
  int counts_[kCount] = {};
};

template <typename Real>
struct Fit {
  Affine<Real> affine = Affine<Real>::Identity();
  int support = 0;
  float error = kNoFitError;
};

template <typename Real>
Fit<Real> FitRobustly(Matches matches, Similarity* similarity = nullptr) {
  Fit<Real> fit;
  // This has to run first: the reweighted fit below is handed its result in the same affine.
  vdFitAffineLS(matches, fit.affine);
  fit.support = vdFitAffineIRLS(matches, fit.affine, similarity);
  return fit;
}

// Nothing when the fallback has less than `least_support`.
template <typename Real>
std::optional<Fit<Real>> ChooseFit(Matches matches, const Neighbourhoods& near, int least_support,
                                   Similarity* similarity) {
  // An empty list returns this identity with kNoFitError, whatever support was asked for.
  Fit<Real> best;
  if (matches.empty()) return best;
  const bool few = matches.size() <= kLeastToFit;
  // Fitting and judging may use different regions. With counts of 10, 18 and 40 the fit uses the
  // third region and is judged on the second.
  const MatchRegion judged =
      few ? near.everywhere() : near.SmallestHolding(kLeastToJudge).value_or(near.everywhere());
  const auto fit_and_judge = [&](Matches fitted) {
    Fit<Real> fit = FitRobustly<Real>(fitted, similarity);
    // Both candidates are measured over all matches in the same region, not just over those they
    // were fitted to, so their errors can be compared at the end.
    fit.error = vdAffineRegionError(matches, fit.affine, judged);
    return fit;
  };

  if (const auto region = near.SmallestHolding(kLeastToFit); region && !few) {
    // Sized for all matches because SelectRegion may copy every one. If there is no room, best
    // stays the unfitted identity.
    PerPoint<_VDMatch> room(matches.size());
    if (room) best = fit_and_judge(SelectRegion(matches, *region, room.span()));
    if (best.error <= kGoodError) return best;
  }
  const Fit<Real> global = fit_and_judge(matches);
  // With 30 matches or fewer the support is not tested at all.
  if (!few && global.support < least_support) return std::nullopt;
  // A tie keeps the local fit. `similarity` then still comes from the global one, which ran last.
  return global.error < best.error ? global : best;
}

// Even a singular affine's inverse ends in (0, 0, 1).
template <typename Real>
MotionPair MotionOf(const Fit<Real>& fit) {
  MotionPair motion = WithInverse<Real>(fit.affine);
  // WithInverse leaves nine zeros for a singular affine, and this restores the last row. For a
  // regular one it changes nothing.
  motion.inverse[8] = 1;
  return motion;
}

template <typename Real>
LocalMotion Judged(const Fit<Real>& fit, float error_limit) {
  // Rejection changes just the error; the fitted motion is still handed on.
  return {MotionOf(fit), fit.error < error_limit ? fit.error : LocalMotion::kRejected};
}

}  // namespace

LocalMotion vdEstimateLocalAffine(Matches tracked, MatchRegion region, float error_factor,
                                  Similarity* similarity) {
  constexpr float kErrorLimit = 5;
  constexpr float kHopelessError = 50;
  constexpr size_t kLeastPoints = 4;
  // Dereferenced unchecked because a least support of 0 turns down no fit whose support is 0 or
  // more.
  const Fit fit = *ChooseFit<double>(tracked, {tracked, region, 2, 3}, 0, similarity);
  // With a factor of 2 the limit is 10: an error of 12 keeps its motion but is rejected, while an
  // error of 60 gives the identity.
  if (fit.error > kHopelessError || tracked.size() < kLeastPoints) return {};
  return Judged(fit, kErrorLimit * error_factor);
}

std::optional<LocalMotion> vdEstimateLocalAffineMatches(Matches matches, MatchRegion region) {
  constexpr float kErrorLimit = 1.5f;
  constexpr int kLeastSupport = 4;
  const auto fit = ChooseFit<float>(matches, {matches, region, 1.5, 2}, kLeastSupport, nullptr);
  return fit ? std::optional(Judged(*fit, kErrorLimit)) : std::nullopt;
}

MotionPair vdEstimateGlobalAffine(Matches tracked) {
  return MotionOf(FitRobustly<double>(tracked));
}

MotionPair vdEstimateGlobalAffineMatches(Matches matches) {
  return MotionOf(FitRobustly<float>(matches));
}

}  // namespace vxcam::superphoto
