// Turns five window scores into an eye's confidence.
#include "engines/face/detector/cascade/eye_confidence.h"

#include "engines/face/detector/cascade/classify.h"

namespace vxcam::face {
namespace {

// Scores a square and four shifted copies with the eye confidence model, then maps the sum to a
// confidence. The sum is first scaled to a percentage above a floor, then bent by a curve for
// stills or video.
constexpr int kLeastScoreSum = 220;
constexpr int kPercentPerScoreQ10 = 102;

// Two straight lines that meet at a confidence of 50.
struct ConfidenceCurve {
  int knee_percent;
  int low_slope_q10;
  int high_slope_q10;
};
constexpr ConfidenceCurve kStillCurve = {61, 850, 1300};
constexpr ConfidenceCurve kVideoCurve = {81, 650, 2700};

}  // namespace

int FdEyeConfidence(int score_sum, bool video) {
  if (score_sum <= kLeastScoreSum) return kNoEyeConfidence;
  const int percent = RoundShift(kPercentPerScoreQ10 * (score_sum - kLeastScoreSum), 10);
  // A sum of 820 is about 60 percent, which gives about 50 for a still but 38 for video. Nothing
  // caps the result at 100.
  const ConfidenceCurve& curve = video ? kVideoCurve : kStillCurve;
  if (percent <= curve.knee_percent) return RoundShift(curve.low_slope_q10 * percent, 10);
  return 50 + RoundShift(curve.high_slope_q10 * (percent - curve.knee_percent), 10);
}

int FdConfidenceScore(const FdIntegrals& integrals, int x, int y, int size, int roll, bool video) {
  const FdLevel level(integrals, kSmallWindow, FdScaleForSide(size, kSmallWindow));
  // Half a model unit in pixels: 2 at a scale of 4096. At least 1 keeps the five windows distinct.
  const int d = std::max(RoundShift(level.scale(), 10) / 2, 1);
  int sum = 0;
  // Negative result codes count as 0, so a neighbour outside the image cannot pull the sum down.
  for (const auto [dx, dy] : {FbPoint{0, 0}, {-d, d}, {-d, -d}, {d, d}, {d, -d}})
    sum += std::max(FdWindowScore(level, {roll, 0}, x + dx, y + dy, kSelectEyeConfidenceModel), 0);
  return FdEyeConfidence(sum, video);
}

}  // namespace vxcam::face
