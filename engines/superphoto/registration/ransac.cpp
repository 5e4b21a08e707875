// Random sample consensus, with a least-squares refit of the winner.
#include "engines/superphoto/registration/ransac.h"

#include <random>

#include "engines/superphoto/registration/per_point.h"

namespace vxcam::superphoto {
namespace {

constexpr int kTrials = 1000;
constexpr int kLeastInliers = 6;
// Thresholds are compared with squared distances, so 2 allows about 1.4 pixels and 4 allows 2
// pixels.
constexpr float kDominantThreshold = 2;
constexpr float kFurtherThreshold = 4;

Consensus Gather(Matches matches, const Affine<float>& model, float threshold) {
  Consensus consensus{model, threshold, 0};
  for (const _VDMatch& match : matches) consensus.count += consensus.Includes(match);
  return consensus;
}

// The room must be able to hold all the matches and must not overlap them. The result is a view of
// it, valid until the room is written again.
Matches CopyInliers(Matches matches, const Consensus& consensus, std::span<_VDMatch> room) {
  const auto included = [&](const _VDMatch& match) { return consensus.Includes(match); };
  return {room.begin(), std::copy_if(matches.begin(), matches.end(), room.begin(), included)};
}

// All zero for matches on one line.
Affine<float> solve_affine_motion(const std::array<_VDMatch, 3>& three) {
  Affine<float> model;
  vdFitAffineLS(three, model);
  return model;
}

std::array<_VDMatch, 3> DrawThree(Matches matches, std::mt19937& random) {
  // Needs a list that is not empty. The redraws below end only if there are at least three
  // matches, which the trial loop checks. The three differ by index, not necessarily by value.
  const auto draw = [&] { return random() % matches.size(); };
  size_t first = draw(), second = draw(), third = draw();
  while (second == first) second = draw();
  while (third == first || third == second) third = draw();
  return {matches[first], matches[second], matches[third]};
}

Consensus FindConsensus(Matches matches, float threshold, std::span<_VDMatch> room) {
  std::mt19937 random;  // its own, so that results repeat and the host's generator is left alone
  // The empty start has threshold 0, which no squared distance is below. If no trial finds an
  // inlier, the refit therefore gets an empty list.
  Consensus best{};
  for (int trial = 0; trial < kTrials && matches.size() >= 3; ++trial) {
    const Consensus tried =
        Gather(matches, solve_affine_motion(DrawThree(matches, random)), threshold);
    // Among equal counts the earliest trial stays, which together with the fixed seed keeps
    // results repeatable.
    if (tried.count > best.count) best = tried;
  }
  Affine<float> refitted;
  vdFitAffineLS(CopyInliers(matches, best, room), refitted);
  // The refitted motion is measured against the whole list again, because its inliers may differ
  // from those it was fitted to.
  return Gather(matches, refitted, threshold);
}

}  // namespace

bool Consensus::Includes(const _VDMatch& match) const {
  // Where the match ends, minus where the model sends its start. A residual that is not a number
  // fails the comparison, so such a match is left out.
  const ImagePoint residual{match.x2 - model[2] - model[1] * match.y1 - model[0] * match.x1,
                            match.y2 - model[5] - model[4] * match.y1 - model[3] * match.x1};
  return residual.SquaredLength() < threshold;
}

Consensus vdGetInliers(Matches matches, float threshold, std::span<_VDMatch> inliers) {
  Consensus consensus = FindConsensus(matches, threshold, inliers);
  // The search used the same room as scratch for the refit, so the final inliers have to be
  // written over it.
  CopyInliers(matches, consensus, inliers);
  if (consensus.count < kLeastInliers) consensus.count = 0;
  return consensus;
}

DominantMotion vdRansacAffine(Matches matches, std::span<_VDMatch> room) {
  const Consensus dominant = vdGetInliers(matches, kDominantThreshold, room);
  PerPoint<_VDMatch> unexplained(matches.size());
  std::span<_VDMatch> rest = unexplained.span();
  // Without memory the span is empty, so nothing is copied and the loop below stops at its size
  // check with the dominant motion intact.
  std::copy_n(matches.begin(), rest.size(), rest.begin());

  int explained = dominant.count;
  // The count is added after each new motion is found. The break skips that step, as the last
  // motion is already counted by then.
  for (Consensus last = dominant; last.count > 0; explained += last.count) {
    const auto peeled = [&](const _VDMatch& match) { return last.Includes(match); };
    rest = {rest.begin(), std::remove_if(rest.begin(), rest.end(), peeled)};
    if (rest.size() < kLeastInliers) break;
    // Each match counted so far has been removed from the rest, so the remaining room fits it
    // exactly. Of 100 matches with 60 dominant, 40 are left for the 40 places from 60 on; if 25 of
    // them follow a second motion, the next starts at 85.
    last = vdGetInliers(rest, kFurtherThreshold, room.subspan(explained));
  }
  return {WithInverse<double>(dominant.model), room.first(dominant.count),
          room.first(explained).subspan(dominant.count)};
}

}  // namespace vxcam::superphoto

using namespace vxcam::superphoto;

int vdRansacAffine(const _VDFeatureMatch* matches, int count, float model[9], float inverse[9]) {
  const Matches list = MatchList(matches, count);
  PerPoint<_VDMatch> room(list.size());
  const Consensus found = room ? FindConsensus(list, kDominantThreshold, room.span()) : Consensus{};
  const MotionPair motion = WithInverse<double>(found.model);
  // Either output may be null when the caller does not want it.
  if (model) std::ranges::copy(motion.forward.m, model);
  if (inverse) std::ranges::copy(motion.inverse.m, inverse);
  return found.count;
}
