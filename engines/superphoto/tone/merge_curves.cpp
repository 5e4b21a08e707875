/*
 * Turns the brightness and chroma ranges of one frame into gains, a black point and a gamma, and
 * tabulates them over the sum of several frames' samples. vdComputeCurveStatistics settles the
 * numbers first, and the luma and chroma tables are then filled from its result.
 * vdComputeToneTarget shares the range and gain helpers but builds no table.
 */
#include "engines/superphoto/tone/merge_curves.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/tone/gamma.h"
#include "engines/superphoto/tone/statistics.h"

namespace vxcam::superphoto {
namespace {

constexpr int kFullLevel = 10;
constexpr int kHighestSetting = 15;
constexpr float kHighestLumaGain = 4;
constexpr float kChromaRoom = 127;

// How much of the full gain the levels below kFullLevel apply.
constexpr float kGainShare[kFullLevel] = {0,    0.03f, 0.06f, 0.1f, 0.2f,
                                          0.3f, 0.5f,  0.7f,  0.8f, 0.9f};

// Not monotonic: levels 8 to 10 step the fraction down, while 11 and above return to the 0.9999 of
// the levels below 8.
float UnclippedFraction(int level) {
  return level == 10 ? 0.985f : level == 9 ? 0.995f : level == 8 ? 0.999f : 0.9999f;
}

LumaStatistics LumaRange(ConstPlane luma, float fraction) {
  const LumaStatistics range = vdGetLumaStatistics(luma, fraction);
  // When low is not below high, ends of 127 and 128 replace them, so that FullGain does not divide
  // by zero.
  return range.low < range.high ? range : LumaStatistics{range.mean, 128, 127};
}

float FullGain(LumaStatistics range) { return 255.0f / float(range.high - range.low); }

int PartialBlackPoint(int low, int level) { return SaturateCast(float(level) * 0.1f * float(low)); }

float SaturationFactor(int saturation, int mean) {
  saturation = std::clamp(saturation, 0, 10);
  if (mean < 20)
    saturation = SaturateCast(float(saturation) * std::max(float(mean - 10) * 0.1f, 0.0f));
  return 1 + float(saturation) * 0.06f;
}

float GammaFor(const CurveStatistics& curve, int gamma_range) {
  if (curve.mean <= float(curve.low)) return 1;
  const float lowest = 1 - float(std::clamp(gamma_range, 0, kHighestSetting)) * 0.05f;
  const float mean = (curve.mean - float(curve.low)) / float(curve.high - curve.low);
  const float gamma = mean < 1 ? GammaToMidGray(mean) : lowest;
  // The limited gamma is averaged with the lowest allowed one. For a range of 10, `lowest` is 0.5,
  // so a wanted gamma of 1 gives 0.75 and the result stays between 0.5 and 1.25.
  return (std::clamp(gamma, lowest, 1 / lowest) + lowest) * 0.5f;
}

// A colour cast is removed from dark frames only.
int CastCorrection(int offset, int percent, float mean) {
  const float share = float(std::clamp(percent, 0, 100)) * 0.01f;
  offset = SaturateCast(float(std::clamp(offset, -15, 15)) * share);
  if (mean > 100) return 0;
  return mean > 60 ? SaturateCast(float(offset) * (100 - mean) * 0.025f) : offset;
}

// entry(sum), saturated. Empty on failure.
template <typename Entry>
HeapArray<uint8_t> SumTable(int frames, Entry entry) {
  if (frames < 1) return {};
  auto table = NewArray<uint8_t>(255 * int64_t{frames} + 1);
  for (int sum = 0; sum < table.size(); ++sum) table[sum] = SaturateCast<uint8_t>(entry(sum));
  return table;
}

// `shape` bends the position between the black point, 0, and the white point, 1.
template <typename Shape>
HeapArray<uint8_t> LumaTable(const CurveStatistics& curve, int frames, Shape shape) {
  const int range = curve.high - curve.low;
  return SumTable(frames, [&](int sum) {
    // Sums under the black point are held at 0, which also keeps negative bases out of the gamma's
    // pow. With 4 frames, low 20 and high 190, a sum of 420 lies at 340 / 680 = 0.5.
    const float position = float(std::max(sum - frames * curve.low, 0)) / (float(frames) * range);
    return float(range) * curve.luma_gain * shape(position);
  });
}

HeapArray<uint8_t> ChromaTable(float gain, int offset, int frames) {
  const float shift = float(offset) * std::min(gain, 2.0f);
  return SumTable(frames, [&](int sum) {
    // The mean's distance from neutral is cut toward zero, alike on both sides: 4 frames with a
    // sum of 539 have a mean of 134.75, which counts as 6.
    return 128.5f + gain * std::trunc(float(sum) * (1 / float(frames)) - 128) + shift;
  });
}

}  // namespace

CurveStatistics vdComputeCurveStatistics(CurveSettings settings, ConstPlane luma, ConstPlane u,
                                         ConstPlane v) {
  const int level = std::max(settings.level, 0);
  const LumaStatistics range = LumaRange(luma, UnclippedFraction(level));
  const float saturation = SaturationFactor(settings.saturation, range.mean);
  CurveStatistics curve{float(range.mean), range.low, range.high, FullGain(range), 1};

  ChromaStatistics chroma{};
  if (u) {
    chroma = vdGetChromaStatistics(u, v, UnclippedFraction(level));
    // Luma follows when chroma runs out of room: a luma gain of 3 with saturation 1.2 and radius
    // 50 asks for 3.6 and gets 2.54, so luma falls to about 2.12, but not below 1.
    curve.chroma_gain = std::min(curve.luma_gain * saturation, kChromaRoom / float(chroma.radius));
    curve.luma_gain = std::max(curve.chroma_gain / saturation, 1.0f);
  }
  if (curve.luma_gain > kHighestLumaGain) {
    curve.luma_gain = kHighestLumaGain;
    curve.chroma_gain = kHighestLumaGain * saturation;
  }
  if (level < kFullLevel) {
    const double share = kGainShare[level];
    // Only the part of the gain above 1 is scaled: level 5 has a share of 0.3, so a gain of 3
    // becomes 1.6. Level 0 ends with a luma gain of 1 and a black point of 0.
    curve.luma_gain = float(1 + curve.luma_gain * share - share);
    curve.chroma_gain = curve.luma_gain * saturation;
    curve.low = PartialBlackPoint(curve.low, level);
  }
  // The gamma and the offsets come last because they read the black point and chroma gain that the
  // steps above have settled.
  curve.gamma = GammaFor(curve, settings.gamma_range);
  curve.offset_u = SaturateCast(curve.chroma_gain * float(chroma.offset_u));
  curve.offset_v = SaturateCast(curve.chroma_gain * float(chroma.offset_v));
  return curve;
}

std::optional<MergeCurves> vdBuildMergeCurves(CurveSettings settings, int chroma_shift_percent,
                                              ConstPlane luma, ConstPlane u, ConstPlane v,
                                              int frames) {
  const CurveStatistics curve = vdComputeCurveStatistics(settings, luma, u, v);
  const auto chroma_table = [&](int offset) {
    return ChromaTable(curve.chroma_gain, CastCorrection(offset, chroma_shift_percent, curve.mean),
                       frames);
  };
  MergeCurves curves{LumaTable(curve, frames, [](float position) { return position; }),
                     chroma_table(curve.offset_u), chroma_table(curve.offset_v), curve};
  if (!curves.y || !curves.u || !curves.v) return std::nullopt;
  return curves;
}

HeapArray<uint8_t> vdBuildGammaCurve(int gamma_range, int level, ConstPlane luma, int frames) {
  const CurveStatistics curve =
      vdComputeCurveStatistics({std::min(gamma_range, 10), std::min(level, 10), 0}, luma, {}, {});
  return LumaTable(curve, frames,
                   [&](double position) { return float(std::pow(position, double{curve.gamma})); });
}

ToneTarget vdComputeToneTarget(int strength, int level, ConstPlane luma, ConstPlane chroma) {
  constexpr int kFullFrom = 7;
  constexpr float kHighestGain = 5;
  const float fraction = UnclippedFraction(level);
  LumaStatistics range = LumaRange(luma, fraction);
  float gain =
      std::min(FullGain(range), kChromaRoom / float(vdGetInterleavedChromaRange(chroma, fraction)));
  if (level < kFullFrom) {
    // Whole tenths: level 3 gives 30 / 7 = 4, so a gain of 3 becomes 1.8 and the black point moves
    // to 0.4 of its value.
    const int tenths = std::max(level, 0) * kFullLevel / kFullFrom;
    gain = float(1 + tenths * 0.1 * (gain - 1.0));
    range.low = PartialBlackPoint(range.low, tenths);
  }
  gain = std::min(gain, kHighestGain);
  const float brightness = std::clamp(float(range.mean - range.low) * gain, 50.0f, 110.0f);
  return {float(range.mean), gain, float(strength * 0.15 * brightness + (10.0 - strength) * 19.2)};
}

}  // namespace vxcam::superphoto
