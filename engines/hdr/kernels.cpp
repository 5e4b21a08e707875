/*
 * Runs pixels through look-up curves and blends one frame into another by a map of weights. The
 * work is done one component at a time by ApplyCurve and BlendComponent, and the latter picks the
 * row loop that fits the layout. HdrStretchAndBlend has a shorter way for planar luma, which
 * stretches and blends in a single sweep. Results are written into the frames passed in, so order
 * matters: both frames are stretched before their levels are mixed.
 */
#include "engines/hdr/kernels.h"

#include "engines/hdr/frame.h"

namespace vxcam::hdr {
namespace {

void ApplyCurve(Channel source, const Curve& curve, Channel destination) {
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* in = source.Row(y);
    uint8_t* out = destination.Row(y);
#pragma GCC unroll 4
    // Steps over bytes, so in an interleaved row only this component changes. The source's step
    // serves both sides, which must therefore share one layout.
    for (int at = 0; at < source.width * source.step; at += source.step) out[at] = curve[in[at]];
  }
}

// Planar luma and 4:2:0 chroma: weights count in 1/256, and a block takes that of its first pixel.
template <int kWeightStep, typename Tone>
void BlendRowQ8(uint8_t* __restrict out, const uint8_t* in, const uint8_t* weights, int width,
                Tone tone) {
  for (int x = 0; x < width; ++x) {
    const uint16_t weight = weights[x * kWeightStep];
    // The sum is at most 255 * 256 = 65280, which fits 16 bits. Level 100 toward 200 at weight 128
    // gives (12800 + 25600) >> 8 = 150. Weight 0 changes nothing, while 255 can stop just short of
    // the source: 0 toward 255 gives 254.
    out[x] = uint16_t(out[x] * (256 - weight) + tone(in[x]) * weight) >> 8;
  }
}

// Everything else: weights count in 1/255, and a 4:2:2 pair takes the mean of its two.
template <typename Tone>
void BlendRowExactly(Channel out, Channel in, const uint8_t* weights, int y, Tone tone) {
  for (int x = 0; x < out.width; ++x) {
    const int weight = out.shift_x ? (weights[2 * x] + weights[2 * x + 1] + 1) >> 1 : weights[x];
    // The difference is signed and the division drops its fraction toward zero: 200 toward 100 at
    // weight 128 moves by -50. Weight 255 lands exactly on the source.
    out.At(x, y) += (tone(in.At(x, y)) - out.At(x, y)) * weight / 255;
  }
}

template <typename Tone>
void BlendComponent(const FbImage& destination, const FbImage& source, int index,
                    ConstPlane weights, Tone tone) {
  const Channel out = Components(destination)[index];
  const Channel in = Components(source)[index];
  for (int y = 0; y < out.height; ++y) {
    if (index == 0 && out.step == 1) {
      BlendRowQ8<1>(out.Row(y), in.Row(y), weights.Row(y), out.width, tone);
    } else if (out.shift_y) {
      // Chroma with halved rows is planar in a working format, and BlendRowQ8 relies on that,
      // since it ignores the step.
      BlendRowQ8<2>(out.Row(y), in.Row(y), weights.Row(2 * y), out.width, tone);
    } else {
      BlendRowExactly(out, in, weights.Row(y), y, tone);
    }
  }
}

constexpr auto kAsItIs = [](uint8_t level) { return level; };

// One sweep of the luma stretch and blend: both rows through their stretches, then the dark one
// blended into the light one as BlendRowQ8 does.
void StretchAndBlendRow(uint8_t* __restrict light, LevelStretch light_stretch,
                        uint8_t* __restrict dark, LevelStretch dark_stretch,
                        const uint8_t* __restrict weights, int width) {
  for (int x = 0; x < width; ++x) {
    const uint16_t weight = weights[x];
    const uint8_t stretched_dark = dark_stretch(dark[x]);
    // Written back so that the dark frame is left stretched, as it is on the path through the
    // tables.
    dark[x] = stretched_dark;
    light[x] = uint16_t(light_stretch(light[x]) * (256 - weight) + stretched_dark * weight) >> 8;
  }
}

}  // namespace

void HdrStretchAndBlend(const FbImage& light, LevelStretch light_stretch, const FbImage& dark,
                        LevelStretch dark_stretch, ConstPlane weights) {
  const Channel light_luma = Components(light)[0];
  // RGB and interleaved luma take the tables below, since the row sweep reads adjacent bytes as
  // adjacent pixels.
  if (!IsRgb(light.format) && light_luma.step == 1) {
    const Channel dark_luma = Components(dark)[0];
    for (int y = 0; y < light_luma.height; ++y) {
      StretchAndBlendRow(light_luma.Row(y), light_stretch, dark_luma.Row(y), dark_stretch,
                         weights.Row(y), light_luma.width);
    }
    // Chroma is blended but not stretched.
    for (int i : {1, 2}) BlendComponent(light, dark, i, weights, kAsItIs);
    return;
  }
  const auto stretch = [](const FbImage& rows, const Curve& curve) {
    IsRgb(rows.format) ? HdrApplyLut3(rows, {curve, curve, curve}, rows)
                       : HdrApplyLumaLut(rows, curve, rows);
  };
  stretch(dark, dark_stretch.Table());
  stretch(light, light_stretch.Table());
  HdrWeightedBlend(light, dark, weights);
}

void HdrApplyLumaLut(const FbImage& source, const Curve& curve, const FbImage& destination) {
  ApplyCurve(Components(source)[0], curve, Components(destination)[0]);
}

void HdrApplyChromaLut(const FbImage& source, const Curve& curve, const FbImage& destination) {
  for (int i : {1, 2}) ApplyCurve(Components(source)[i], curve, Components(destination)[i]);
}

void HdrApplyLut3(const FbImage& source, const Curves& curves, const FbImage& destination) {
  for (int i = 0; i < 3; ++i)
    ApplyCurve(Components(source)[i], curves[i], Components(destination)[i]);
}

void HdrWeightedBlend(const FbImage& destination, const FbImage& source, ConstPlane weights) {
  for (int i = 0; i < 3; ++i) BlendComponent(destination, source, i, weights, kAsItIs);
}

void HdrDeghostBand(const FbImage& destination, const FbImage& source, const Curves& curves,
                    ConstPlane weights) {
  const bool plain_chroma = source.format == kFbFormatYuv422 || source.format == kFbFormatYuv444;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && plain_chroma) {
      BlendComponent(destination, source, i, weights, kAsItIs);
    } else {
      BlendComponent(destination, source, i, weights,
                     [&curve = curves[i]](uint8_t level) { return curve[level]; });
    }
  }
}

}  // namespace vxcam::hdr
