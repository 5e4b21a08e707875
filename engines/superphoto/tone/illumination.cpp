#include "engines/superphoto/tone/illumination.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/tone/rgb_curve.h"

namespace vxcam::superphoto {
namespace {

// Near black, chroma is mostly noise. Below the first level it may grow by no more than
// kHarmlessGain; by the second the restraint has faded out.
constexpr float kHarmlessGain = 1.1f;
constexpr float kFadeStart = 8;
constexpr float kFadeEnd = 16;

// The factor on the chroma of a pixel that was at `level` before `gain` lifted it.
float Restraint(float level, float gain) {
  if (!(gain > kHarmlessGain) || level >= kFadeEnd) return 1;
  if (level < kFadeStart) return kHarmlessGain / gain;
  return 1 + (kFadeEnd - level) / (kFadeEnd - kFadeStart) * (kHarmlessGain / gain - 1);
}

struct Mapping {
  Mapping(const Lut& maptable, int saturation, float luma_gain)
      : curve(maptable),
        saturation_q8(SaturateCast((1 + std::clamp(saturation, 0, 10) * 0.01) * kOneQ8)) {
    for (int i = 0; i < 256; ++i) {
      const float level = float(i);
      chroma_gain[i] = luma_gain > 0 ? Restraint(level / luma_gain, luma_gain) : 1;
      if (i > 0) chroma_gain[i] *= Restraint(level, maptable[i] / level);
    }
  }

  RgbCurve curve;
  int saturation_q8;
  float chroma_gain[256];
};

// The curve is evaluated for each block's top left pixel; the others move as far as it does.
template <int kSide>
void MapBlockRow(const Mapping& mapping, Plane luma, uint8_t* u, uint8_t* v, int blocks) {
  constexpr int kBatch = 256;
  int16_t lifts[kBatch * kSide];
  for (int first = 0; first < blocks; first += kBatch) {
    const int count = std::min(kBatch, blocks - first);
    for (int i = 0, x = first; i < count; ++i, ++x) {
      const int level = luma.data[x * kSide];
      const float gain = mapping.chroma_gain[level];
      const int cb = u[x] - 128, cr = v[x] - 128;
      const Rgb colour = mapping.curve.Apply(
          level, gain == 1 ? ColourTerms(cb, cr) : ColourTerms(cb * gain, cr * gain));
      u[x] = colour.Cb(mapping.saturation_q8);
      v[x] = colour.Cr(mapping.saturation_q8);
      std::fill_n(lifts + i * kSide, kSide, int16_t(colour.Luma() - level));
    }
    for (int y = 0; y < kSide; ++y) {
      uint8_t* const row = luma.Row(y) + first * kSide;
      for (int x = 0; x < count * kSide; ++x)
        row[x] = uint8_t(std::clamp<int16_t>(int16_t(row[x] + lifts[x]), 0, 255));
    }
  }
}

template <int kSide>
void MapFrame(const Mapping& mapping, Plane luma, Plane u, Plane v, int threads) {
  const int blocks = std::min({u.width, v.width, luma.width / kSide});
  ForEachRange(std::min({u.height, v.height, luma.height / kSide}), threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      MapBlockRow<kSide>(mapping, luma.Crop({0, y * kSide, luma.width, kSide}), u.Row(y), v.Row(y),
                         blocks);
    }
  });
}

}  // namespace

void vdApplyIlluminationMapping(Plane luma, Plane u, Plane v, int level, int saturation,
                                int threads, float luma_gain, WhitePoint white_point) {
  if (u.width < 1) return;
  const Mapping mapping(vdBuildIlluminationMaptable(level, luma, white_point), saturation,
                        luma_gain);
  (luma.width / u.width == 4 ? MapFrame<4> : MapFrame<2>)(mapping, luma, u, v, threads);
}

}  // namespace vxcam::superphoto
