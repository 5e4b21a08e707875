#include "engines/hdr/deghost.h"

#include "engines/common/bands.h"
#include "engines/hdr/box_filter.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/ghost_marks.h"
#include "engines/hdr/kernels.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr int kGhostMapWork = 40;
constexpr int kBlendWork = 13;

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

// RGB marks are taken as they are.
FbStatus crtGhostMap(FbHeap* heap, const FbImage& dark, const FbImage& light, SmallMap merge_map,
                     const Curves& to_light, OwnedPlane& ghosts) {
  const TraceScope trace(__func__);
  const auto mark_strip = [&](FbRect strip, ConstPlane weights) {
    const Components dark_rows(CropImage(dark, strip)), light_rows(CropImage(light, strip));
    const Plane marks = ghosts.view().Crop(strip);
    HdrGhostBand<true>(dark_rows[0], light_rows[0], to_light[0], weights, marks);
    for (int i = 1; i < 3; ++i)
      HdrGhostBand<false>(dark_rows[i], light_rows[i], to_light[i], weights, marks);
  };
  return HdrRunBands(heap, ghosts.view().bounds(), merge_map, mark_strip);
}

void deghostBlend(const FbImage& dark, const FbImage& light, const Curves& to_dark,
                  ConstPlane ghosts) {
  const TraceScope trace(__func__);
  ForEachBand(ghosts.bounds(), [&](FbRect rows, int) {
    HdrDeghostBand(CropImage(dark, rows), CropImage(light, rows), to_dark, ghosts.Crop(rows));
  });
}

Channel RowOf(Channel channel, int y) {
  channel.data = channel.Row(y);
  channel.height = 1;
  return channel;
}

// The rows of a band, at either end that meets another band, whose dark luma the other band still
// reads for its marks while this one blends: those rows are blended once every band is done.
class HeldRows {
 public:
  HeldRows(int frame_height, int edge_rows, Plane rows)
      : frame_height_(frame_height), edge_rows_(edge_rows), rows_(rows) {}

  // Where the ghost rows from y on are held until the bands are done; null if they need not be.
  uint8_t* Slot(FbRect band_rows, int band, int y) const {
    const int base = band * 2 * edge_rows_;
    if (band_rows.y > 0 && y < band_rows.y + edge_rows_) return rows_.Row(base + y - band_rows.y);
    if (Bottom(band_rows) < frame_height_ && y >= Bottom(band_rows) - edge_rows_)
      return rows_.Row(base + edge_rows_ + y - (Bottom(band_rows) - edge_rows_));
    return nullptr;
  }

  int edge_rows() const { return edge_rows_; }
  int stride() const { return rows_.stride; }

 private:
  const int frame_height_;
  const int edge_rows_;  // even, so that a pair of rows is held whole or not at all
  const Plane rows_;
};

// Marks, smooths three times and blends, YUV only, in one sweep down each band: the ghost map is
// never written whole. The last smoothing pass hands its rows over in pairs, which keep a 4:2:0
// chroma row with the luma rows it belongs to.
FbStatus MarkSmoothAndBlend(FbHeap* heap, const FbImage& dark, const FbImage& light,
                            SmallMap merge_map, const Curve& to_light, const Curves& to_dark) {
  constexpr int kPasses = 3, kPairRows = 2;
  const int width = dark.width, size = std::max(3, std::min(dark.width, dark.height) / 100) | 1;
  // A band's window reaches this far past each of its ends.
  const int edge_rows = (kPasses * ((size + 1) / 2) + 1) & ~1;
  const OwnedPlane weights = OwnedPlane::Allocate(heap, width, kBands);
  const OwnedPlane held_rows = OwnedPlane::Allocate(heap, width, kBands * 2 * edge_rows);
  if (!weights || !held_rows) return kFbNoMemory;
  const HeldRows held(dark.height, edge_rows, held_rows.view());
  const Channel dark_luma = Components(dark)[0], light_luma = Components(light)[0];

  const auto mark = [&](int y, int band, uint8_t* row) {
    uint8_t* weight = weights.view().Row(band);
    HdrEnlargeMapRow(merge_map, y, weight, width);
    if (dark_luma.step == 1) {
      HdrMarkLumaRow(dark_luma.Row(y), light_luma.Row(y), to_light, weight, row, width);
    } else {
      HdrGhostBand<true>(RowOf(dark_luma, y), RowOf(light_luma, y), to_light,
                         ConstPlane(weight, width, 1), Plane(row, width, 1));
    }
  };
  FbRect bands[kBands] = {};
  const auto blend = [&](FbRect rows, FbRect band_rows, int band, ConstPlane ghosts) {
    bands[band] = band_rows;
    if (uint8_t* slot = held.Slot(band_rows, band, rows.y)) {
      CopyPlane(ghosts, Plane(slot, width, rows.height, held.stride()));
      return;
    }
    HdrDeghostBand(CropImage(dark, rows), CropImage(light, rows), to_dark, ghosts);
  };
  if (FbStatus status =
          HdrBoxFilterMadeRows(heap, width, dark.height, mark, size, kPasses, kPairRows, blend))
    return status;
  RunBands(kBands, [&](int band) {
    const FbRect band_rows = bands[band];
    for (int y = band_rows.y; y < Bottom(band_rows); y += kPairRows) {
      const uint8_t* slot = held.Slot(band_rows, band, y);
      if (!slot) continue;
      const FbRect rows = {0, y, width, std::min(kPairRows, Bottom(band_rows) - y)};
      HdrDeghostBand(CropImage(dark, rows), CropImage(light, rows), to_dark,
                     ConstPlane(slot, width, rows.height, held.stride()));
    }
  });
  return kFbOk;
}

}  // namespace

FbStatus AlgDeghost(HdrStageContext& context, const Exposure& dark, const Exposure& light,
                    SmallMap merge_map) {
  const TraceScope trace(__func__);
  const Curves to_light = DarkToLight(dark, light);
  if (IsRgb(dark.image.format)) {
    OwnedPlane ghosts = OwnedPlane::Allocate(context.heap, dark.image.width, dark.image.height);
    if (!ghosts) return kFbNoMemory;
    if (FbStatus status =
            crtGhostMap(context.heap, dark.image, light.image, merge_map, to_light, ghosts))
      return status;
    if (FbStatus status = context.progress.Advance(kGhostMapWork)) return status;
    deghostBlend(dark.image, light.image, LightToDark(dark, light), ghosts.view());
  } else {
    if (FbStatus status = MarkSmoothAndBlend(context.heap, dark.image, light.image, merge_map,
                                             to_light[0], LightToDark(dark, light)))
      return status;
    if (FbStatus status = context.progress.Advance(kGhostMapWork)) return status;
  }
  return context.progress.Advance(kBlendWork);
}

}  // namespace vxcam::hdr
