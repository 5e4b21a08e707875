/*
 * Builds a table of 256 levels for each adjustment and applies it to the frame in place. The
 * sigmoid and knee curves go through MapFrame, which walks 2 x 2 luma blocks together with the
 * chroma sample they share and recomputes that chroma from a mapped colour. The range stretch
 * measures the plane's histogram first and changes luma only. Planar and paired chroma differ just
 * in the Channel views handed to MapFrame.
 */
#include "engines/superphoto/tone/global_curves.h"

#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/tone/histogram.h"
#include "engines/superphoto/tone/rgb_curve.h"

namespace vxcam::superphoto {
namespace {

// The logistic's scale at each level.
constexpr float kSigmoidWidth[] = {0.5f,    0.4269f, 0.3633f, 0.3092f, 0.2632f, 0.2240f,
                                   0.1906f, 0.1622f, 0.1381f, 0.1175f, 0.1f};

Lut SigmoidCurve(double gamma, int level) {
  // A smaller width is a steeper curve: the slope at the middle is about 1.08 at level 0 and 2.5
  // at level 10.
  const double width = kSigmoidWidth[std::clamp(level, 0, 10)];
  // These take 0 to 0 and 1 to 1.
  const float offset = 1 / (2 - 1 / float(1 / (std::exp(0.5 / width) + 1)));
  // With s the plain logistic at 0, offset is s / (2s - 1) and scale 1 / (1 - 2s). For width 0.5,
  // s is about 0.269, offset -0.582 and scale 2.164, so 0 maps to 2.164 * 0.269 - 0.582 = 0.
  const float scale = 1 - 2 * offset;
  Lut curve;
  for (int i = 0; i < 256; ++i) {
    // The gamma's result becomes a whole level before the S curve sees it, as if two byte tables
    // ran in turn.
    const float x = SaturateCast<uint8_t>(std::pow(i * (1 / 255.0), gamma) * 255) * 0.003921569f;
    const double logistic = scale / (float(std::exp((0.5 - x) / width)) + 1.0);
    curve[i] = SaturateCast<uint8_t>(float(logistic + offset) * 255);
  }
  return curve;
}

Lut KneeCurve(double strength, double knee) {
  constexpr double kKneeOutput = 192;
  const double gain = std::clamp(float(strength), 0.0f, 10.0f);
  // The first input level whose product with the gain is past the knee, give or take rounding.
  // With strength 2 and knee 128 it is 64: level 32 gives 96, 64 gives 192 and 96 gives 224.
  const int below_knee = SaturateCast(knee / gain);
  Lut curve;
  for (int i = 0; i < 256; ++i) {
    const double x = i * gain;
    // The upper line aims at 256 for x = 255, and the cast saturates what exceeds 255.
    curve[i] = SaturateCast<uint8_t>(i < below_knee ? kKneeOutput / knee * x
                                                    : kKneeOutput + (256 - kKneeOutput) /
                                                                        (255 - knee) * (x - knee));
  }
  return curve;
}

Lut StretchCurve(const Percentiles& percentiles) {
  const Histogram& histogram = percentiles.histogram;
  const int darkest = FirstBinPassing(histogram, 0);
  const int brightest = FirstBinReaching(histogram, percentiles.count);
  // Neither end moves by more than 127 levels: a plane whose darkest level is 147 has black at 20,
  // not 0.
  const int black = std::max(darkest - 127, 0), white = std::min(brightest + 127, 255);
  // These bounds keep high - low at 225 or more, so the slope's divisor cannot be zero.
  const int low = std::min(percentiles.low, 15), high = std::max(percentiles.high, 240);
  const float slope = float(white - black) / float(high - low);
  Lut curve;
  // The + 1 lets level high - 1 arrive at white. For 15 to 240 over the full range the slope is
  // 1.133, so 15 gives 1 and 239 gives 255.
  for (int i = 0; i < 256; ++i)
    curve[i] = i < low     ? black
               : i >= high ? white
                           : black + SaturateCast(float(i - low + 1) * slope + 0.5f);
  return curve;
}

// Maps the 2 x 2 luma block at (x, y) and returns the colour that its chroma follows.
Rgb MapBlock(const RgbCurve& curve, CurveTarget target, ColourTerms terms, Plane luma, int x,
             int y) {
  // Must precede the loop, which overwrites the top left luma. For kRgb each pixel replaces this
  // colour, so the last one, at the bottom right, is returned.
  Rgb colour = curve.Apply(luma.At(x, y), terms);
  for (int i = 0; i < 4; ++i) {
    uint8_t& level = luma.At(x + i % 2, y + i / 2);
    if (target == CurveTarget::kRgb) colour = curve.Apply(level, terms);
    level = target == CurveTarget::kRgb ? colour.Luma() : curve[level];
  }
  return colour;
}

void MapFrame(const Lut& lut, CurveTarget target, Plane luma, Channel u, Channel v, int threads) {
  const RgbCurve curve(lut);
  const int blocks = std::min({u.width, v.width, luma.width / 2});
  // Bands are counted in chroma rows, so each owns whole pairs of luma rows and no two threads
  // write the same samples.
  ForEachRange(std::min({u.height, v.height, luma.height / 2}), threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      for (int x = 0; x < blocks; ++x) {
        // Both chroma samples are read before either is replaced; 128 is neutral and becomes 0.
        const ColourTerms terms(u.At(x, y) - 128, v.At(x, y) - 128);
        const Rgb colour = MapBlock(curve, target, terms, luma, 2 * x, 2 * y);
        u.At(x, y) = colour.Cb();
        v.At(x, y) = colour.Cr();
      }
    }
  });
}

// Byte 0 or 1 of the pairs that follow the luma.
Channel PairedChroma(Plane luma, int byte) {
  // Neighbouring samples of one channel are two bytes apart, and its rows keep the luma's stride.
  return {luma.Row(luma.height) + byte, luma.width / 2, luma.height / 2, luma.stride, 2};
}

}  // namespace

void vdApplySigmoidCurve(Plane luma, Plane u, Plane v, double gamma, int level, CurveTarget target,
                         int threads) {
  MapFrame(SigmoidCurve(gamma, level), target, luma, ChannelOf(u), ChannelOf(v), threads);
}

void vdApplySigmoidCurveSemiPlanar(uint8_t* frame, int width, int height, double gamma, int level,
                                   CurveTarget target, int threads) {
  const Plane luma(frame, width, height);
  MapFrame(SigmoidCurve(gamma, level), target, luma, PairedChroma(luma, 0), PairedChroma(luma, 1),
           threads);
}

void vdApplyKneeCurve(Plane luma, const uint8_t* source_chroma, double strength, double knee,
                      int threads) {
  const Plane chroma(luma.Row(luma.height), luma.width, luma.height / 2, luma.stride);
  // The chroma is copied in first because MapFrame works in place; the source is read with the
  // frame's own stride.
  CopyPlane({source_chroma, chroma.width, chroma.height, chroma.stride}, chroma);
  MapFrame(KneeCurve(strength, knee), CurveTarget::kLuma, luma, PairedChroma(luma, 1),
           PairedChroma(luma, 0), threads);
}

void vdStretchLumaRange(Plane luma, float low_fraction, float high_fraction, int threads) {
  const Lut curve = StretchCurve(vdGetHistogramPercentiles(
      luma, {0, 0, luma.width - 1, luma.height - 1}, high_fraction, low_fraction));
  // The histogram covers the whole plane, but only the even-sized part is mapped: 101 columns
  // become 100.
  const Plane blocks = luma.Crop({0, 0, luma.width & ~1, luma.height & ~1});
  vdApplyLutInBlocks(blocks, blocks, curve, threads);
}

}  // namespace vxcam::superphoto
