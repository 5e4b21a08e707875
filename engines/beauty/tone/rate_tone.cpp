// How much correction a picture needs.
#include "engines/beauty/image/tone_curves.h"
#include "engines/beauty/tone/color_gains.h"
#include "engines/beauty/tone/samples.h"
#include "engines/beauty/tone/tone.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// Two parts how little the curves would lift it, one part how wide its range is. The face weighs
// three times as much as the picture.
int RateBrightness(const ToneCurves& curves) {
  int lift = 0;
  for (int i = 0; i < 256; ++i)
    lift += (std::abs(curves.mild[i] - i) + 3 * std::abs(curves.strong[i] - i)) >> 2;
  const int dark = (curves.dark + 3 * curves.face_dark) >> 2;
  const int white = (curves.white + 3 * curves.face_white) >> 2;
  const int range = (255 - dark + white) >> 1;
  const int range_points = 5 * std::max(range - 220, 0) / 35;
  const int lift_points = 5 - std::min(5 * lift / 4500, 5);
  return std::clamp((range_points + 2 * lift_points) / 3 + 1, 1, 5);
}

// By how far the gains of the middle tones lie from unity.
int RateColor(const ColorGains& gains) {
  constexpr int kFirstLevel = 50, kLevels = 170;
  int departure = 0;
  for (const FbGainTable& table : gains) {
    int64_t sum = 0;
    for (int gain : std::span(table).subspan(kFirstLevel, kLevels)) sum += std::abs(gain - kOneQ10);
    departure += int(sum / kLevels);
  }
  return std::clamp(6 - departure / 3 / 16, 1, 5);
}

}  // namespace

FbStatus RateTone(FbHeap* heap, const FbImage& image, Faces faces, ToneRating* rating) {
  ToneSamples samples;
  ToneCurves curves;
  if (FbStatus status = TakeToneSamples(heap, image, faces, &samples)) return status;
  if (FbStatus status = FbToneCurvesFromHistogram(*samples.picture, *samples.face, &curves))
    return status;
  *rating = {uint8_t(RateBrightness(curves)),
             uint8_t(RateColor(FbComputeToneCurves(*samples.face)))};
  return kFbOk;
}

}  // namespace vxcam::beauty
