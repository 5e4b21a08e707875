// Shifts and similarities by exhaustive consensus: every match, or every two, propose one.
#include "engines/superphoto/registration/motion_models.h"

#include <optional>

#include "engines/superphoto/registration/similarity.h"
#include "engines/superphoto/runtime/gray_image.h"

// Estimates how matched points move between two images, as a plain shift or as a shift with
// rotation and scale. Shifts are proposed by single matches and similarities by pairs, and the
// proposal with the most followers wins. For the dominant similarity, sets of followers are peeled
// off one after another, scored against each other, and only the chosen one is fitted again to all
// its members. Models from such a fit own an index array that vdReleaseMotionModel frees.
VXCAM_ASSERT_ABI32(sizeof(_VDMotionModel) == 68);

namespace vxcam::superphoto {
namespace {

constexpr float kTolerance = 3;  // pixels
constexpr float kExpectedShift = -30;
constexpr int kMaxModels = 100;
constexpr int kLeastInliers = 5;
constexpr _VDMotionModel kNoMotion{.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1}, .scale = 1};

// What speaks for and against a motion.
struct Merits {
  // Area is that of the box around the x1, y1 points, and spread is the mean distance of the
  // horizontal flow from kExpectedShift, so a small spread is good.
  static Merits Of(Matches matches) {
    if (matches.empty()) return {};
    const auto [left, right] = std::ranges::minmax(matches, {}, &_VDMatch::x1);
    const auto [top, bottom] = std::ranges::minmax(matches, {}, &_VDMatch::y1);
    float distances = 0;
    for (const _VDMatch& match : matches) distances += std::abs(FlowOf(match).x - kExpectedShift);
    const float count = float(matches.size());
    return {(bottom.y1 - top.y1) * (right.x1 - left.x1), count, distances / count};
  }

  // The mean of three shares, each relative to the best value in `most`, with spread inverted.
  // Half the largest area, the full count and a quarter of the largest spread give (0.5 + 1 +
  // 0.75) * 100 / 3 = 75.
  float PercentOf(const Merits& most) const {
    const auto share = [](float value, float whole) { return whole > 0 ? value / whole : 0; };
    return (share(area, most.area) + share(count, most.count) + 1 - share(spread, most.spread)) *
           (100.0f / 3);
  }

  float area = 0;
  float count = 0;
  float spread = 0;
};

// Takes similarities out of a list of matches, one after another.
class SimilarityPeeler {
 public:
  SimilarityPeeler(Matches matches, int width, int height)
      : centre_{float(width / 2), float(height / 2)},
        order_(NewArray<int32_t>(int64_t(matches.size()))),
        grouped_(NewArray<_VDMatch>(int64_t(matches.size()))) {
    // Records each match's original index while copying it; the two arrays must be permuted
    // together from here on.
    for (int i = 0; order_ && i < grouped_.size(); ++i) grouped_[order_[i] = i] = matches[i];
  }

  // The largest set of the remaining matches that moves like two of them.
  Matches PeelNext() {
    if (!order_ || !grouped_) return {};
    const int first = peeled_;
    const std::optional similarity = BestOfPairs(grouped_.span().subspan(first));
    for (int i = first; similarity && i < grouped_.size(); ++i) {
      if (!Follows(grouped_[i], *similarity)) continue;
      // Moves the follower to the end of the peeled part and shifts the skipped matches up by one,
      // keeping both groups in order. If the first and third of A B C follow, the result is A C B
      // with order 0 2 1. Later calls touch only what lies beyond peeled_, so spans returned
      // earlier stay valid.
      std::rotate(&grouped_[peeled_], &grouped_[i], &grouped_[i] + 1);
      std::rotate(&order_[peeled_], &order_[i], &order_[i] + 1);
      ++peeled_;
    }
    return grouped_.span().subspan(first, peeled_ - first);
  }

  // For a result of PeelNext.
  _VDMotionModel Refit(Matches inliers) const {
    if (inliers.empty()) return kNoMotion;
    HeapArray<int32_t> indices = NewArray<int32_t>(int64_t(inliers.size()));
    if (!indices) return kNoMotion;
    // The offset into grouped_ finds the matching part of order_, so `inliers` must be a span of
    // grouped_ and not a copy.
    std::copy_n(order_.data() + (inliers.data() - grouped_.data()), inliers.size(), indices.data());
    const auto [t0, t1, t2, t3] = Fit(inliers);
    // Initialised by position, so the order must follow the struct. The fit measures positions
    // from centre_, and so does the matrix. With 1 + t2 = 0.8 and t3 = 0.6 the scale is 1 and the
    // angle about 0.64 radians. The caller takes over the released indices.
    return {t0,
            t1,
            t2,
            t3,
            {1 + t2, t3, t0, -t3, 1 + t2, t1, 0, 0, 1},
            float(std::atan2(double{t3}, 1.0 + t2)),
            ImagePoint{1 + t2, t3}.Length(),
            int(inliers.size()),
            indices.Release()};
  }

 private:
  Similarity Fit(Matches matches) const {
    SimilaritySums sums;
    for (const _VDMatch& match : matches) sums.Add(SourceOf(match) - centre_, FlowOf(match));
    return vdSolveSimilarityWLS(sums);
  }

  bool Follows(const _VDMatch& match, const Similarity& similarity) const {
    const ImagePoint miss = similarity.DisplacementAt(SourceOf(match) - centre_) - FlowOf(match);
    return miss.SquaredLength() < Square(kTolerance);
  }

  // Tries each pair against the whole list, so the cost grows with the cube of its length: 200
  // matches make 19900 pairs and nearly 4 million tests. Among equal counts the earliest pair
  // stays.
  std::optional<Similarity> BestOfPairs(Matches matches) const {
    std::optional<Similarity> best;
    int most = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
      for (size_t j = i + 1; j < matches.size(); ++j) {
        // Two matches from one source point cannot fix a rotation or scale.
        if (SourceOf(matches[i]) == SourceOf(matches[j])) continue;
        const Similarity proposed = Fit(std::array{matches[i], matches[j]});
        int count = 0;
        for (const _VDMatch& match : matches) count += Follows(match, proposed);
        if (count > most) best = proposed;
        most = std::max(most, count);
      }
    }
    return best;
  }

  const ImagePoint centre_;
  // The matches, set after set and otherwise in their first order, and where each came from.
  const HeapArray<int32_t> order_;
  const HeapArray<_VDMatch> grouped_;
  int peeled_ = 0;
};

}  // namespace

int vdCountTranslationInliers(Matches matches, ImagePoint shift, float tolerance) {
  return int(std::ranges::count_if(matches, [&](const _VDMatch& match) {
    return (FlowOf(match) - shift).SquaredLength() < Square(tolerance);
  }));
}

// Needs two passes, since a score is relative to the best area, count and spread found among all
// the motions.
int vdSelectMotionModel(std::span<const Matches> motions) {
  if (motions.empty()) return -1;
  Merits most;
  for (const Matches motion : motions) {
    const Merits merits = Merits::Of(motion);
    most = {std::max(most.area, merits.area), std::max(most.count, merits.count),
            std::max(most.spread, merits.spread)};
  }
  const auto score = [&](Matches motion) { return Merits::Of(motion).PercentOf(most); };
  return int(std::ranges::max_element(motions, {}, score) - motions.begin());
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

// Only the two shift entries of the matrix change; the model's own inlierCount stays 0 and it owns
// no indices. Each match follows itself, so a non-empty list reports at least 1 through
// `inlierCount`, which may be null.
_VDMotionModel vdEstimateTranslationModel(const _VDFeatureMatch* matches, int count,
                                          int* inlierCount) {
  const Matches list = MatchList(matches, count);
  _VDMotionModel model = kNoMotion;
  int most = 0;
  for (const _VDMatch& match : list) {
    const ImagePoint shift = FlowOf(match);
    const int followers = vdCountTranslationInliers(list, shift, kTolerance);
    if (followers <= most) continue;
    most = followers;
    model.matrix[2] = shift.x;
    model.matrix[5] = shift.y;
  }
  if (inlierCount) *inlierCount = most;
  return model;
}

_VDMotionModel vdEstimateSimilarityModel(const _VDFeatureMatch* matches, int count, int width,
                                         int height) {
  SimilarityPeeler peeler(MatchList(matches, count), width, height);
  return peeler.Refit(peeler.PeelNext());
}

_VDMotionModel vdEstimateDominantSimilarity(const _VDFeatureMatch* matches, int count, int width,
                                            int height) {
  SimilarityPeeler peeler(MatchList(matches, count), width, height);
  Matches motions[kMaxModels];
  size_t found = 0;
  // Sets never grow from one peel to the next, as each remaining pair was already tried on a
  // longer list, so the first one below kLeastInliers ends the search. It is stored but not
  // counted in `found`.
  while (found < kMaxModels && (motions[found] = peeler.PeelNext()).size() >= kLeastInliers)
    ++found;
  const int chosen = vdSelectMotionModel({motions, found});
  return chosen < 0 ? kNoMotion : peeler.Refit(motions[chosen]);
}

void vdReleaseMotionModel(_VDMotionModel* model) {
  // Models without inliers hold no array, and the count is zeroed below, so a second call does
  // nothing.
  if (!model || model->inlierCount < 1) return;
  HeapFree(SystemHeap(), std::exchange(model->inlierIndices, nullptr));
  model->inlierCount = 0;
}
