#include "engines/hdr/deghost.h"

#include "engines/common/monotone_curve.h"
#include "engines/hdr/box_filter.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/kernels.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr int kGhostThreshold = 9;  // levels
constexpr int kGhostMapWork = 40;
constexpr int kBlendWork = 13;

// By merge weight: where the light frame is clipped it has nothing to offer, ghost or not.
constexpr CurvePoint kGhostWeightPoints[] = {{151, 255}, {152, 254}, {160, 231}, {176, 130},
                                             {192, 44},  {208, 9},   {224, 1},   {229, 0}};
constexpr Curve HdrGhostWeightCurve = CurveTable<uint8_t>(kGhostWeightPoints);

// For each of the first `levels` levels of `from`, the first level of `onto` that has at least as
// many samples at or below it; `levels` (at most 255) when there is none.
Curve MatchHistograms(const Histogram& from, const Histogram& onto, int levels = 256) {
  Curve curve = {};
  uint32_t wanted = 0, reached = onto[0];
  int match = 0;
  for (int level = 0; level < levels; ++level) {
    wanted += from[level];
    while (reached < wanted && match < std::min(levels, 255)) reached += onto[++match];
    curve[level] = match;
  }
  return curve;
}

// Each side of neutral is matched from its own end, so that a colour never changes sides.
Curve MatchChroma(Histogram from, Histogram onto) {
  Curve curve = MatchHistograms(from, onto, 128);
  std::ranges::reverse(from);
  std::ranges::reverse(onto);
  const Curve from_top = MatchHistograms(from, onto, 128);
  for (int i = 0; i < 128; ++i) curve[255 - i] = 255 - from_top[i];
  return curve;
}

// Clipping piles the light frame's highlights into a few levels, where the match leaps. From the
// first leap on it continues gently.
Curve WithGentleTop(Curve curve) {
  constexpr int kFirstHighlight = 200, kLeap = 6, kSlope = 2;
  const auto leap = std::adjacent_find(curve.begin() + kFirstHighlight, curve.end(),
                                       [](int level, int next) { return next - level >= kLeap; });
  for (auto at = leap; curve.end() - at > 1; ++at) at[1] = std::min(at[0] + kSlope, 255);
  return curve;
}

Curves DarkToLight(const Exposure& dark, const Exposure& light) {
  if (!IsRgb(dark.image.format)) return {MatchHistograms(dark.luma.bins, light.luma.bins)};
  const auto from = HdrRgbHistograms(dark.image), onto = HdrRgbHistograms(light.image);
  return {MatchHistograms(from[0], onto[0]), MatchHistograms(from[1], onto[1]),
          MatchHistograms(from[2], onto[2])};
}

Curves LightToDark(const Exposure& dark, const Exposure& light) {
  const Curve luma = WithGentleTop(MatchHistograms(light.luma.bins, dark.luma.bins));
  if (IsRgb(dark.image.format)) return {luma, luma, luma};
  const auto from = HdrChromaHistograms(light.image), onto = HdrChromaHistograms(dark.image);
  return {luma, MatchChroma(from[0], onto[0]), MatchChroma(from[1], onto[1])};
}

// Marks the pixels where one component disagrees. The first component's marks are written whole;
// the others' add to them.
template <bool kFirst>
void HdrGhostBand(Channel dark, Channel light, const Curve& to_light, ConstPlane weights,
                  Plane ghosts) {
  for (int y = 0; y < ghosts.height; ++y) {
    const uint8_t* dark_row = dark.Row(y);
    const uint8_t* light_row = light.Row(y);
    const uint8_t* weight = weights.Row(y);
    uint8_t* __restrict ghost = ghosts.Row(y);
    for (int x = 0, at = 0; x < ghosts.width; ++x, at += dark.step) {
      // Noise makes this unpredictable, so it is a mask and not a branch.
      const int differs =
          unsigned(light_row[at] - to_light[dark_row[at]] + kGhostThreshold) > 2 * kGhostThreshold;
      const uint8_t mark = HdrGhostWeightCurve[weight[x]] & -differs;
      ghost[x] = kFirst ? mark : ghost[x] | mark;
    }
  }
}

// Leaves the marks as they are: YUV marks are smoothed on their way into the blend.
FbStatus crtGhostMap(FbHeap* heap, const FbImage& dark, const FbImage& light, SmallMap merge_map,
                     const Curves& to_light, OwnedPlane& ghosts) {
  const TraceScope trace(__func__);
  const int components = IsRgb(dark.format) ? 3 : 1;
  const auto mark_strip = [&](FbRect strip, ConstPlane weights) {
    const Components dark_rows(CropImage(dark, strip)), light_rows(CropImage(light, strip));
    const Plane marks = ghosts.view().Crop(strip);
    HdrGhostBand<true>(dark_rows[0], light_rows[0], to_light[0], weights, marks);
    for (int i = 1; i < components; ++i)
      HdrGhostBand<false>(dark_rows[i], light_rows[i], to_light[i], weights, marks);
  };
  return HdrRunBands(heap, ghosts.view().bounds(), merge_map, mark_strip);
}

int GhostSmoothingSize(const FbImage& frame) {
  return std::max(3, std::min(frame.width, frame.height) / 100) | 1;
}

// RGB marks are taken as they are.
void deghostBlend(const FbImage& dark, const FbImage& light, const Curves& to_dark,
                  ConstPlane ghosts) {
  const TraceScope trace(__func__);
  ForEachBand(ghosts.bounds(), [&](FbRect rows, int) {
    HdrDeghostBand(CropImage(dark, rows), CropImage(light, rows), to_dark, ghosts.Crop(rows));
  });
}

// Smooths the marks three times and blends each pair of rows as the last pass makes it: the
// smoothed map is never written whole. Pairs keep a 4:2:0 chroma row with the luma rows it
// belongs to. The marks are read only, so bands may overlap on them while `dark` changes.
FbStatus SmoothAndBlend(FbHeap* heap, const FbImage& dark, const FbImage& light,
                        const Curves& to_dark, ConstPlane marks) {
  const TraceScope trace("deghostBlend");
  const auto blend = [&](FbRect rows, ConstPlane ghosts) {
    HdrDeghostBand(CropImage(dark, rows), CropImage(light, rows), to_dark, ghosts);
  };
  return HdrBoxFilterRows(heap, marks, GhostSmoothingSize(dark), 3, 2, blend);
}

}  // namespace

FbStatus AlgDeghost(HdrStageContext& context, const Exposure& dark, const Exposure& light,
                    SmallMap merge_map) {
  const TraceScope trace(__func__);
  OwnedPlane ghosts = OwnedPlane::Allocate(context.heap, dark.image.width, dark.image.height);
  if (!ghosts) return kFbNoMemory;
  if (FbStatus status = crtGhostMap(context.heap, dark.image, light.image, merge_map,
                                    DarkToLight(dark, light), ghosts))
    return status;
  if (FbStatus status = context.progress.Advance(kGhostMapWork)) return status;
  const Curves to_dark = LightToDark(dark, light);
  if (IsRgb(dark.image.format)) {
    deghostBlend(dark.image, light.image, to_dark, ghosts.view());
  } else if (FbStatus status =
                 SmoothAndBlend(context.heap, dark.image, light.image, to_dark, ghosts.view())) {
    return status;
  }
  return context.progress.Advance(kBlendWork);
}

}  // namespace vxcam::hdr
