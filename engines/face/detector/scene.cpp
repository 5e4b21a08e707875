/*
 * Measures the light and colour of a frame on a sparse grid, and turns the figures into the rules
 * by which the scan treats it. FdStatisticsPass writes them into the frame's statistics.
 * FdPrepareScan later reads the tone table and the mask switch from there, so it must come second.
 * The skin mask has to be classified between the two, because its level comes from the first and
 * its sums are built in the second.
 */
#include "engines/face/detector/scene.h"

#include <numeric>

#include "engines/face/detector/skin_mask.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

constexpr int kSampleStep = 16;
constexpr int kFirstPercentileQ10 = 10;
constexpr int kLastPercentileQ10 = 1014;
constexpr int kBlackLevels = 5;

// A scene whose Cb and Cr both span less than this has too little colour to tell skin by. Video
// is slower to give up while it tracks a face.
constexpr int kColourSpan = 20;
constexpr int kTrackedColourSpan = 10;

constexpr int kDarkMissBudget = 70;

// Needs a plane that is not empty: the sample at (0, 0) then keeps levels.total, a divisor below,
// above zero.
void MeasureLuma(ConstPlane luma, FdFrameStats& stats) {
  Histogram levels;
  for (int y = 0; y < luma.height; y += kSampleStep) {
    for (int x = 0; x < luma.width; x += kSampleStep) levels.Add(luma.At(x, y));
  }
  stats.luma = Percentiles(levels, kFirstPercentileQ10, kLastPercentileQ10);
  stats.brightness = FdHistogramLevel(levels, 1, (levels.total - levels.counts[0]) / 2);
  // Levels 0 to 4 count as black. With 300 of 1200 samples there, the share is 300 * 1024 / 1200 =
  // 256, a quarter.
  const int64_t black = std::reduce(levels.counts.begin(), levels.counts.begin() + kBlackLevels);
  stats.dark_share_q10 = int(black * kOneQ10 / levels.total);
}

void MeasureChroma(ConstPlane chroma, FdFrameStats& stats) {
  Histogram cb, cr;
  int64_t energy = 0;
  // Chroma has half the rows but as many bytes in a row, since Cb and Cr alternate. Steps of 8
  // rows and 16 bytes thus match the luma grid, and an even x keeps pair[0] on Cb.
  for (int y = 0; y < chroma.height; y += kSampleStep / 2) {
    for (int x = 0; x < chroma.width; x += kSampleStep) {
      const uint8_t* pair = &chroma.At(x, y);
      cb.Add(pair[0]);
      cr.Add(pair[1]);
      energy += Square(pair[0] - 128) + Square(pair[1] - 128);
    }
  }
  stats.cb = Percentiles(cb, kFirstPercentileQ10, kLastPercentileQ10);
  stats.cr = Percentiles(cr, kFirstPercentileQ10, kLastPercentileQ10);
  // The root mean square distance from grey: if every pair were (131, 132), the energy would be 9
  // + 16 = 25 a pair and the spread 5.
  stats.chroma_spread = FbISqrt(uint32_t(energy / cb.total));
}

void ChooseMaskRules(bool tracking, FdFrameStats& stats) {
  const int span = std::max(stats.cb.span(), stats.cr.span());
  // Tracking lowers only this limit. At a span of 15 a tracked face keeps the selector, while the
  // mask below is off either way.
  if (span < (tracking ? kTrackedColourSpan : kColourSpan) || stats.brightness < kDarkLevel) {
    stats.mask_selector = kNotSkin;
  }
  // The more colourful the frame, the deeper in the wedge clear skin must lie: a spread of 10
  // gives level 8, and from 41 on the cap of 25 holds.
  stats.mask_enabled = span >= kColourSpan && !stats.dark();
  stats.mask_level =
      stats.chroma_spread == 0 ? 0 : std::min((53 * stats.chroma_spread + 345) / 100, 25);
  stats.skin_share_q16 = std::clamp(stats.luma.high / 2, 50, 70) * kOneQ16 / 100;
}

// The rows of `region` that fall to this frame when the whole takes `effort` hundredths of a frame.
FbRect BandOf(FbRect region, int frame, int effort) {
  // Counts in pixels and rounds down to rows. For 100 by 100 at an effort of 400, frame 0 gets
  // rows 0 to 24 and frame 1 rows 24 to 49, so neighbouring bands share a row. Past the end, min()
  // leaves just the last row.
  const int64_t last = int64_t{region.width} * region.height - 1;
  const auto row_at = [&](int frames) {
    return int(std::min(last * 100 * frames / effort, last) / region.width);
  };
  return {region.x, region.y + row_at(frame), region.width, row_at(frame + 1) - row_at(frame) + 1};
}

}  // namespace

void FdStatisticsPass(Detector& detector) {
  const TraceScope trace(__func__);
  FdFrameStats& stats = detector.stats();
  const WorkImage& image = detector.frame.picture.image;
  if (!detector.settings.video()) {
    stats.scene_class = SceneClass::kNormal;
    FdSelectMaskThreshold(detector, kMaybeSkin);
  }
  MeasureLuma(image.luma(), stats);
  stats.cb = stats.cr = {};
  stats.chroma_spread = 0;
  if (detector.settings.Has(kFdFlagColour)) MeasureChroma(image.chroma(), stats);

  if (stats.brightness < kDarkLevel) {
    stats.scene_class =
        stats.brightness < kVeryDarkLevel ? SceneClass::kVeryDark : SceneClass::kDark;
  }
  stats.flat_shift = FlatShift(stats.luma.high);
  ChooseMaskRules(!detector.faces.empty(), stats);
  detector.tuning.miss_budget = stats.dark() ? kDarkMissBudget : detector.settings.miss_budget;
}

bool FdPrepareScan(Detector& detector, FbRect region, ScanKind kind) {
  const TraceScope trace(__func__);
  if (!FbRectInside(region, detector.bounds().width, detector.bounds().height)) return false;
  const bool banded = kind == ScanKind::kFull && detector.settings.video();
  const FbRect band =
      banded ? BandOf(region, detector.frames_since_full, detector.tuning.scan_effort) : region;
  const ScopedFrameSwap swap(detector, banded);

  auto& [picture, integrals] = detector.frame;
  const ConstPlane luma = picture.image.luma();
  const FdToneTable* const tone = picture.stats.tone();
  // A band below the region's top builds on the sums of the rows above it, so the bands must be
  // integrated in order.
  const bool continued = band.y != region.y;
  FdIntegralImage(luma, integrals.sums.view(), tone, band, continued);
  FdIntegralSquares(luma, integrals.squares.view(), picture.square_pre_shift, tone, band,
                    continued);
  integrals.region = region;

  if (IsEmpty(picture.mask_rect)) picture.stats.mask_enabled = false;
  if (picture.stats.mask_enabled) IntegrateMask(detector.frame, kind == ScanKind::kFull);
  return true;
}

}  // namespace vxcam::face
