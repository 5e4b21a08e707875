#include "engines/beauty/analysis/mouth_contour.h"

#include <numeric>

#include "engines/beauty/analysis/mouth_patch.h"
#include "engines/beauty/image/small_means.h"
#include "engines/beauty/image/trace_path.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// Rows of the patch that may be the middle of each lip and of the gap.
struct Candidate {
  int upper;
  int gap;
  int lower;
};

// The further apart the lips are, the paler the gap has to be. All in percent.
struct LipRule {
  int span;      // of the patch's height
  int of_paler;  // the gap's redness stays below this share of the paler lip's,
  int or_paler;  // or below both of these
  int and_redder;
};
constexpr LipRule kLipRules[] = {{30, 80, 88, 78}, {38, 77, 82, 70}, {48, 75, 80, 66},
                                 {53, 70, 70, 70}, {56, 56, 56, 56}, {66, 58, 58, 58}};

// The redness of each row of the patch.
class RowProfile {
 public:
  RowProfile(ConstPlane cr, std::span<int32_t> storage)
      : sums_(storage), width_(cr.width), reach_(std::max(cr.height / 10, 1)) {
    for (int y = 0; y < cr.height; ++y) {
      sums_[y] = std::accumulate(cr.Row(y), cr.Row(y) + cr.width, -128 * cr.width);
    }
  }

  // Visits every valley, from the top, with the ridges on either side of it.
  template <typename Visit>
  void ForEachCandidate(Visit visit) const {
    // A missing ridge is the previous valley's; the outermost valleys stand in at first.
    Candidate candidate = {.upper = INT32_MAX};
    ForEachValley([&](int row) { candidate = {std::min(candidate.upper, row), row, row}; });
    ForEachValley([&](int row) {
      candidate = {Ridge(row, row, -1).value_or(candidate.upper), row,
                   Ridge(row, row + 1, 1).value_or(candidate.lower)};
      visit(candidate);
    });
  }

  bool LooksLikeLips(Candidate rows) const {
    const int divisor = width_ - sums_[rows.gap] / width_ + 20;
    if (divisor == 0) return false;
    const int gap = 100 * (sums_[rows.gap] / divisor);
    const int paler = std::min(sums_[rows.upper] / divisor, sums_[rows.lower] / divisor);
    const int redder = std::max(sums_[rows.upper] / divisor, sums_[rows.lower] / divisor);
    return std::ranges::any_of(kLipRules, [&](LipRule rule) {
      return 100 * (rows.lower - rows.upper) < rule.span * std::ssize(sums_) &&
             (gap < rule.of_paler * paler ||
              (gap < rule.or_paler * paler && gap < rule.and_redder * redder));
    });
  }

 private:
  bool IsInterior(int row) const { return row >= reach_ && row < std::ssize(sums_) - reach_; }
  std::span<int32_t> Around(int row) const { return sums_.subspan(row - reach_, 2 * reach_ + 1); }

  // Only the first row of a level stretch counts.
  template <typename Visit>
  void ForEachValley(Visit visit) const {
    for (int row = reach_; IsInterior(row); ++row) {
      if (sums_[row] != std::ranges::min(Around(row))) continue;
      visit(row);
      while (IsInterior(row + 1) && sums_[row + 1] == sums_[row]) ++row;
    }
  }

  // Walking away from the valley: the first peak clearly above it, else the last peak, else the
  // reddest row if that is red at all.
  std::optional<int> Ridge(int valley, int from, int direction) const {
    std::optional<int> peak, reddest;
    for (int row = from; IsInterior(row); row += direction) {
      if (sums_[row] > (reddest ? sums_[*reddest] : 0)) reddest = row;
      if (sums_[row] != std::ranges::max(Around(row))) continue;
      peak = row;
      if (10 * sums_[valley] < 9 * sums_[row]) break;
    }
    return peak ? peak : reddest;
  }

  const std::span<int32_t> sums_;
  const int width_;
  const int reach_;
};

class LipTracer {
 public:
  LipTracer(ConstPlane cr, ConstPlane smoothed)
      : cr_(cr), smoothed_(smoothed), edges_(cr, smoothed) {}

  // The paths have room for every column. Returns the redness of the gap in relation to the lips,
  // Q10: the lower the better.
  int Trace(Candidate rows, FbMouthContourRecord& lips) const {
    const int last = cr_.width - 1;
    const auto anywhere = [](int) { return true; };
    const auto above_gap = [&](int x) { return rows.upper < lips.gap[x]; };
    const auto below_gap = [&](int x) { return rows.lower > lips.gap[x]; };
    FbTraceMinPath(smoothed_, Start(rows.gap, -1, anywhere), last, lips.gap.span());
    FbTraceMaxPathLast(smoothed_, Start(rows.upper, 1, above_gap), last, lips.upper.span());
    FbTraceMaxPathFirst(smoothed_, Start(rows.lower, 1, below_gap), last, lips.lower.span());
    FindTrustedRun(lips);
    return lips.valid ? MeanGapRedness(lips) : kOneQ10;
  }

 private:
  // The reddest (sign 1) or palest (-1) admissible pixel in the middle three fifths of a row.
  template <typename Admissible>
  FbPoint Start(int row, int sign, Admissible admissible) const {
    FbPoint start = {cr_.width / 5, row};
    for (int x = cr_.width / 5, best = INT32_MIN; x < 4 * cr_.width / 5; ++x) {
      if (!admissible(x) || sign * smoothed_.At(x, row) <= best) continue;
      best = sign * smoothed_.At(x, row);
      start.x = x;
    }
    return start;
  }

  // The strength of each lip's inner edge.
  int UpperEdge(const FbMouthContourRecord& lips, int x) const {
    if (lips.upper[x] >= lips.gap[x]) return 0;
    return -edges_.At(x, edges_.SteepestFall(x, lips.upper[x] + 1, lips.gap[x]));
  }
  int LowerEdge(const FbMouthContourRecord& lips, int x) const {
    if (lips.gap[x] >= lips.lower[x]) return 0;
    return edges_.At(x, edges_.SteepestRise(x, lips.gap[x] + 1, lips.lower[x]));
  }

  // From the outermost columns whose paths are in order, inward to where a lip has a clear edge.
  void FindTrustedRun(FbMouthContourRecord& lips) const {
    int strongest_upper = INT32_MIN;
    int strongest_lower = INT32_MIN;
    int first = cr_.width;
    int last = 0;
    for (int x = 0; x < cr_.width; ++x) {
      strongest_upper = std::max(strongest_upper, UpperEdge(lips, x));
      strongest_lower = std::max(strongest_lower, LowerEdge(lips, x));
      if (lips.upper[x] >= lips.gap[x] || lips.gap[x] >= lips.lower[x]) continue;
      first = std::min(first, x);
      last = x;
    }
    const auto is_faint = [&](int x) {
      return UpperEdge(lips, x) <= 2 * strongest_upper / 3 &&
             LowerEdge(lips, x) <= 2 * strongest_lower / 3;
    };
    while (first < last && is_faint(first)) ++first;
    while (first < last && is_faint(last)) --last;
    lips.first_column = first;
    lips.last_column = last;
    lips.valid = first < last;
  }

  int MeanGapRedness(const FbMouthContourRecord& lips) const {
    int64_t sum = 0;
    for (int x = lips.first_column; x <= lips.last_column; ++x) {
      const int paler_lip = std::min(cr_.At(x, lips.upper[x]), cr_.At(x, lips.lower[x])) - 128;
      sum += paler_lip ? (cr_.At(x, lips.gap[x]) - 128) * kOneQ10 / paler_lip : kOneQ10;
    }
    return int(sum / (lips.last_column - lips.first_column + 1));
  }

  const ConstPlane cr_;
  const ConstPlane smoothed_;
  const RednessEdges edges_;
};

FbStatus TraceBestLips(FbHeap* heap, ConstPlane cr, FbMouthContourRecord& lips) {
  const auto sums = HeapArray<int32_t>::Allocate(heap, cr.height);
  const OwnedPlane smoothed = OwnedPlane::CopyOf(heap, cr);
  if (!sums || !smoothed) return kFbNoMemory;
  for (HeapArray<int32_t>* path : {&lips.upper, &lips.gap, &lips.lower}) {
    *path = HeapArray<int32_t>::Allocate(heap, cr.width);
    if (!*path) return kFbNoMemory;
  }
  FbVerticalMean5(cr, smoothed.view());

  const RowProfile profile(cr, sums.span());
  const LipTracer tracer(cr, smoothed.view());
  std::optional<Candidate> best;
  int best_score = INT32_MAX;
  profile.ForEachCandidate([&](Candidate candidate) {
    if (!profile.LooksLikeLips(candidate)) return;
    const int score = tracer.Trace(candidate, lips);
    if (score >= best_score) return;
    best = candidate;
    best_score = score;
  });
  if (!best) return kFbNothingDone;
  tracer.Trace(*best, lips);
  return kFbOk;
}

}  // namespace

FbStatus FbMouthContour(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                        FbMouthContourRecord* contours) {
  if (!FaceFits(face, picture.size)) return kFbBadArgument;
  const std::optional<MouthPlace> place = LocateMouth(face, picture.size);
  if (!place) return kFbNothingDone;

  OwnedPlane luma, cr;
  if (FbStatus status = FbSampleRotatedLumaChroma(heap, picture.image, place->grid, &luma, &cr)) {
    return status;
  }
  FbMouthContourRecord lips = {.face_width = place->face_width};
  if (FbStatus status = TraceBestLips(heap, cr.view(), lips)) return status;
  *contours = std::move(lips);
  return contours->valid ? kFbOk : kFbNothingDone;
}

}  // namespace vxcam::beauty
