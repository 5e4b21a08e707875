/*
 * Maps each pixel's luma or colour by the darkness around it, read from a blurred, inverted luma
 * map at reduced scale. AlgOverlay checks its arguments, builds that map and the stretch table
 * from the whole source, then runs the strips of each half through the YUV or RGB rule. Map and
 * table must be complete before the first strip is written, since source and destination may be
 * one image. For the same reason the pixel rules read what they need before they write.
 */
#include "engines/hdr/overlay.h"

#include "engines/common/numeric.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/histogram.h"
#include "engines/hdr/level_curves.h"
#include "engines/hdr/luma_map.h"
#include "engines/hdr/strips.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr Curve kInverse = [] {
  Curve curve = {};
  for (int i = 0; i < 256; ++i) curve[i] = 255 - i;
  return curve;
}();

constexpr Curve HdrOverlayOffsetCurve = [] {
  Curve curve = {};
  for (int i = 0; i < 256; ++i) curve[i] = (745 * i + 500) / 1000;
  // Level 128 gives 95 by the formula and 96 after this step.
  for (int raised : {128, 160, 192, 224, 254}) ++curve[raised];
  return curve;
}();

// About a * (a / 256 + b / 128 - a * b / 32768): brightens where b is above 128, darkens below.
constexpr uint8_t Screen(uint8_t a, uint8_t b) {
  // A gain of 16,384 leaves `a` as it is; the largest is 32,640, so 16 bits hold it. For a = 100,
  // b = 128 gives 100, b = 200 gives 134 and b = 50 gives 62.
  const uint16_t gain_q14 = 128 * b + 64 * a - (uint16_t(a * b) >> 1);
  return uint32_t{gain_q14} * uint16_t(4 * a) >> 16;
}

constexpr uint8_t StrongScreen(uint8_t luma, uint8_t darkness) {
  // Luma 100 in darkness 200: `once` is 134, `again` is 134 - 127 + 149 = 156, and the two further
  // passes give 147, then 160.
  const uint8_t once = Screen(luma, darkness);
  const uint8_t again = ClampToByte(once - 127 + HdrOverlayOffsetCurve[darkness]);
  return Screen(Screen(once, again), again);
}

constexpr uint8_t Overlay(int level, int top) {
  // With a `top` of 200, level 64 becomes 100 and level 200 becomes 232.
  return level < 128 ? level * top >> 7 : 255 - ((255 - level) * (255 - top) >> 7);
}

template <int kStep, typename Rule>
void MapLumaRows(Channel source, ConstPlane darkness, Channel destination, Rule rule) {
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* in = source.Row(y);
    const uint8_t* around = darkness.Row(y);
    uint8_t* out = destination.Row(y);
    for (int x = 0; x < source.width; ++x) out[x * kStep] = rule(in[x * kStep], around[x]);
  }
}

template <typename Rule>
void MapLuma(const FbImage& source, ConstPlane darkness, const FbImage& destination, Rule rule) {
  // Only the source's step is tested below, so both images must have the same layout.
  const Channel in = Components(source)[0], out = Components(destination)[0];
  if (in.step == 1) return MapLumaRows<1>(in, darkness, out, rule);
  if (in.step == 2) return MapLumaRows<2>(in, darkness, out, rule);
  MapLumaRows<3>(in, darkness, out, rule);
}

void HdrOverlayBandYuv(const FbImage& source, ConstPlane darkness, OverlayStyle style,
                       const Curve& stretch, const FbImage& destination) {
  if (style.strong) {
    MapLuma(source, darkness, destination, StrongScreen);
  } else if (HasLumaPlane(source.format)) {
    MapLuma(source, darkness, destination,
            [](uint8_t y, uint8_t dark) { return (Screen(y, dark) + y) >> 1; });
  } else {
    MapLuma(source, darkness, destination,
            [&](uint8_t y, uint8_t dark) { return stretch[Screen(y, dark)]; });
  }
  // Level 0 leaves chroma as it is, so separate planes are simply copied. Interleaved chroma
  // shares its rows with the luma just written, so it goes through the identity curve instead.
  if (style.saturation == 0 && HasLumaPlane(source.format)) {
    for (int i : {1, 2}) CopyPlane(PlaneBytes(source, i), PlaneBytes(destination, i));
  } else {
    HdrApplyChromaLut(source, HdrLevelCurves[style.saturation], destination);
  }
}

void HdrOverlayBandRgb(const FbImage& source, ConstPlane darkness, bool strong,
                       const FbImage& destination) {
  const Components in(source), out(destination);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      // Taken before any channel is written, as `in` and `out` may be the same pixels. One value
      // based on luma serves all three channels.
      const int second_top = ClampToByte(in.LumaAt(x, y) - 127 + darkness.At(x, y));
      for (int i = 0; i < 3; ++i) {
        const uint8_t once = Overlay(in[i].At(x, y), darkness.At(x, y));
        out[i].At(x, y) = strong ? Overlay(once, second_top) : once;
      }
    }
  }
}

// Spreads the main levels over the whole range, but never less than 30 ... 180. Only the gentle
// style of interleaved YUV is stretched.
Curve HdrOverlayStretchTable(const HdrStageContext& context, const FbImage& source,
                             OverlayStyle style) {
  Curve curve = HdrLevelCurves[0];
  if (!context.stretch || style.strong || HasLumaPlane(source.format) || IsRgb(source.format))
    return curve;
  const std::optional<LevelRange> levels = MainLevels(FullLumaHistogram(source));
  if (!levels || levels->high <= levels->low) return curve;
  const int low = std::min(levels->low, 30);
  const int high = std::max(levels->high, 180);
  const int slope_q16 = 255 * kOneQ16 / (high - low);
  // The cap of 30 on `low` also keeps this product within 32 bits.
  const int offset_q16 = 255 * kOneQ16 * low / (high - low);
  // Levels from `high` up are set outright, as the truncated slope falls short: for a range of 20
  // ... 200 it would give 254 at level 200. Level 110 there gives 127.
  for (int i = 0; i < 256; ++i)
    curve[i] = i >= high ? 255 : ClampToByte((i * slope_q16 - offset_q16) >> 16);
  return curve;
}

}  // namespace

FbStatus AlgOverlay(HdrStageContext& context, const FbImage& source, OverlayStyle style,
                    const FbImage& destination) {
  const TraceScope trace(__func__);
  // Guards the index into HdrLevelCurves that the YUV strips use.
  if (style.saturation >= HdrLevelCurves.size()) return kFbBadArgument;
  if (!IsWorkingFormat(source.format)) return kHdrBadFormat;
  const int box_percent = IsRgb(source.format) ? 18 : style.strong ? 3 : 2;
  // A small frame can round the box size down to 0, hence the minimum of 1.
  const OwnedPlane map = SmoothLumaMap(context, source, kInverse,
                                       std::max(BoxSizeFor(context, source, box_percent), 1));
  if (!map) return kFbNoMemory;

  const Curve stretch = HdrOverlayStretchTable(context, source, style);
  const auto overlay_strip = [&](FbRect strip, ConstPlane darkness) {
    const FbImage in = CropImage(source, strip), out = CropImage(destination, strip);
    IsRgb(in.format) ? HdrOverlayBandRgb(in, darkness, style.strong, out)
                     : HdrOverlayBandYuv(in, darkness, style, stretch, out);
  };

  // In two halves, so that the host hears of progress and can stop in between.
  const int middle = source.height / 2 & ~1;
  // Read once before the loop, so both halves report equal work.
  const int work = context.progress.remaining() / 2;
  const int bands = context.overlay_on_one_thread ? 1 : kBands;
  for (FbRect half :
       {FbRect{0, 0, source.width, middle}, {0, middle, source.width, source.height - middle}}) {
    if (FbStatus status = HdrRunBands(context.heap, half, {map.view(), context.scale_shift},
                                      overlay_strip, bands))
      return status;
    if (FbStatus status = context.progress.Advance(work)) return status;
  }
  return kFbOk;
}

}  // namespace vxcam::hdr
