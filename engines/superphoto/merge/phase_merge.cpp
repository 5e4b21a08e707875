// The merges that also weigh a frame by how near its position comes to a pixel's centre.
#include "engines/common/numeric.h"
#include "engines/superphoto/merge/kernels.h"
#include "engines/superphoto/merge/weighted_mean.h"
#include "engines/superphoto/sampling/sampling.h"

namespace vxcam::superphoto::inline merge {
namespace {

// Positions carry the offset, so that pixel c has its centre at c + kCentre.
constexpr float kCentre = 0.5f;

// Steps: from half a pixel on, both coordinates adding the translation first; always times the
// reciprocal.
// Weights: the phase weight of PhaseWeight, times kFullWeight less the byte at the reference's
// truncated position, scaled by one column less than the images have; without images the phase
// alone.
// Rounding: sum / total, truncated.
constexpr Rule kPhaseRule = {.stepping = {.offset = kCentre, .shift = Stepping::kFirst},
                             .weights = {.snap = WeightPlacement::kTruncated}};

// 255 on the centre of the pixel, 127 on its corner, and negative from a whole pixel away.
int PhaseWeight(int column, int row, double x, double y) {
  return SaturateCast<int16_t>((1 - (Square(row - y + kCentre) + Square(column - x + kCentre))) *
                               255);
}

int TrustAt(const FrameRow<uint8_t>& from, int i, bool unweighted) {
  if (unweighted) return 1;
  return from.weight_bytes ? RejectionLevels::WeightOf(from.weight_bytes[i]) : kFullWeight;
}

int Interpolate(ConstPlane frame, float at_x, float at_y) {
  const SamplePoint at(at_x - double{kCentre}, at_y - double{kCentre});
  return BlendFloat(frame.At(at.x, at.y), frame.ClampedAt(at.x + 1, at.y),
                    frame.ClampedAt(at.x, at.y + 1), frame.ClampedAt(at.x + 1, at.y + 1), at.fx,
                    at.fy);
}

void AddInterpolatedFrame(const FrameRow<uint8_t>& from, bool unweighted, RowSums<int32_t>& sums) {
  const ConstPlane frame = from.frame;
  const bool nearest = from.is_reference && unweighted;
  for (int i = 0; i < from.width; ++i) {
    from.track.Clamp(i, kCentre, float(frame.width) - kCentre, float(frame.height) - kCentre);
    const float x = from.track.x[i];
    const float y = from.track.y[i];
    const int weight =
        TrustAt(from, i, unweighted) * PhaseWeight(SaturateCast(x), SaturateCast(y), x, y);
    sums.weighted[0][i] +=
        weight * (nearest ? frame.At(SaturateCast(x), SaturateCast(y)) : Interpolate(frame, x, y));
    sums.totals[i] += weight;
  }
}

void AddBorderFrame(const FrameRow<uint8_t>& from, bool unweighted, RowSums<int32_t>& sums) {
  for (int i = 0; i < from.width; ++i) {
    const float x = from.track.x[i];
    const float y = from.track.y[i];
    const SamplePoint at(x, y);
    if (!at.finite || !from.frame.Contains(at.x, at.y)) continue;
    const int weight = TrustAt(from, i, unweighted) * PhaseWeight(at.x, at.y, x, y);
    sums.weighted[0][i] += weight * from.frame.At(at.x, at.y);
    sums.totals[i] += weight;
  }
}

// The reference always counts. It also sets right what the others' negative weights have done.
void AddBorderReference(const FrameRow<uint8_t>& from, bool unweighted, RowSums<int32_t>& sums) {
  for (int i = 0; i < from.width; ++i) {
    const float x = from.track.x[i];
    const float y = from.track.y[i];
    const int column = std::clamp(SaturateCast(x), 0, from.frame.width - 1);
    const int row = std::clamp(SaturateCast(y), 0, from.frame.height - 1);
    const int sample = from.frame.At(column, row);
    const int weight = std::max(TrustAt(from, i, unweighted) * PhaseWeight(column, row, x, y), 1);
    const int sum = sums.weighted[0][i] + weight * sample;
    const int total = sums.totals[i] + weight + 1;
    sums.weighted[0][i] = total > 0 ? std::clamp(sum, 0, 255 * total) : sample;
    sums.totals[i] = std::max(total, 1);
  }
}

}  // namespace

// Sampling: bilinear in single precision; without weight images the reference's nearest pixel.
void MergeByPhase(const WarpMergeJob& job, const Area& area) {
  MergeArea<int32_t>(job, area, kPhaseRule, [&](const auto& from, auto& sums) {
    AddInterpolatedFrame(from, job.unweighted, sums);
  });
}

// Sampling: each frame's nearest pixel, if its position lies in the frame; the reference's always,
// its position moved onto the frame.
void MergeBorderStripByPhase(const WarpMergeJob& job, const Area& strip) {
  MergeArea<int32_t>(job, strip, kPhaseRule, [&](const auto& from, auto& sums) {
    (from.is_reference ? AddBorderReference : AddBorderFrame)(from, job.unweighted, sums);
  });
}

}  // namespace vxcam::superphoto::inline merge
