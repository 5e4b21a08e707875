// The order of the luma filters, and the strength of the chroma filter.
#include "engines/superphoto/core/post_process.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/block_match.h"
#include "engines/superphoto/denoise/sparse_bilateral.h"
#include "engines/superphoto/filters/blur3x3.h"
#include "engines/superphoto/filters/fast_sharpen.h"
#include "engines/superphoto/filters/sharpen.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

constexpr int kUnmaskedKernel = 4;
constexpr float kFinalSharpenShare = 0.25;

// One sigma for each whole strength from 0 to 10. ChromaSigma interpolates between neighbours.
constexpr float kChromaSigmas[] = {1, 1, 5, 9, 12, 15, 18, 22, 24, 26, 30};

// Amounts of sharpening on either side of the denoising.
struct Sharpening {
  float before;
  float after;
};

// Splits the sharpening by algorithm and placement. For kSuperPhoto the second pass takes a
// quarter of the secondary amount, not of the first one: a secondarySharpen of 4 gives 1.
Sharpening PlanSharpening(const Engine& engine) {
  const SharpenPlacement placement = engine.switches.sharpenPlacement;
  const float amount = engine.tuning.sharpenAmount;
  const float before = placement == SharpenPlacement::kAfterDenoise ? 0 : amount;
  switch (engine.switches.algorithm) {
    case Algorithm::kSuperPhoto: {
      // A picture that is still to be resized gets its second pass after that.
      const bool final = amount > 0 && !engine.geometry.intermediate;
      return {before, final ? kFinalSharpenShare * engine.tuning.secondarySharpen : 0};
    }
    // Both passes use the full amount here, and a placement can only switch one of them off. With
    // neither of the two named placements the luma is sharpened twice.
    case Algorithm::kPlain:
    case Algorithm::kUnsmoothed:
      return {before, placement == SharpenPlacement::kBeforeDenoise ? 0 : amount};
    // Any other algorithm ignores the placement and sharpens up front.
    default:
      return {amount, 0};
  }
}

bool AllowsSmoothing(const Switches& switches) {
  if (switches.algorithm == Algorithm::kUnsmoothed) return false;
  return switches.algorithm != Algorithm::kPlain ||
         switches.sharpenPlacement != SharpenPlacement::kAfterDenoise;
}

// The filters share `work`, so nothing in it outlasts a step: a result that is left there is
// copied to its plane before the next filter runs.
struct LumaFilters {
  void Smooth(Plane image) const {
    vdMildBlur3x3(image, work, engine.threads());
    CopyPlane(work, image);
  }

  bool Sharpen(Plane image, float amount) const {
    const TraceScope trace(__func__);
    if (amount <= 0) return true;
    // Without a mask, be it for the switch or for want of weights, the threshold sharpener below
    // takes over, unless the fast one is on.
    const ConstPlane mask = engine.switches.unmaskedSharpen ? ConstPlane() : weights;
    if (engine.switches.useFastSharpen) {
      vdFastSharpenRun(image, work, mask, amount, engine.threads());
      CopyPlane(work, image);
    } else if (mask) {
      vdSharpenWithMask(image, work, engine.switches.sharpenKernel, amount, threshold, mask,
                        MaskMode::kHalveAbove15, engine.threads());
    } else {
      // The only branch that can fail. Its kernel is fixed, and the engine's sharpenKernel is not
      // used.
      return vdSharpenWithThreshold(image, work, kUnmaskedKernel, amount, threshold,
                                    engine.threads());
    }
    return true;
  }

  bool Denoise(Plane source, Plane destination) const {
    const TraceScope trace(__func__);
    const float strength = engine.tuning.lumaDenoise;
    // The copy is needed even with the filter off, since the later sharpening works on
    // `destination` alone.
    if (strength <= 0) {
      CopyPlane(source, destination);
      return true;
    }
    // Tested before useFastSharpen, so block matching wins when both are set.
    if (engine.tuning.lumaFilterMode == LumaFilter::kBlockMatch)
      return vdBlockMatchDenoise(source, destination, strength);
    if (engine.switches.useFastSharpen) {
      vdBilFilterFast(source, work, weights, SaturateCast(strength), engine.threads());
      CopyPlane(work, destination);
      return true;
    }
    const Size grid = {GridExtent(source.width), GridExtent(source.height)};
    return vdDenoiseLuma(source, destination, engine.Scratch(grid, 0), engine.Scratch(grid, 1),
                         strength, LumaMode::kPlain, engine.threads(), weights);
  }

  const Engine& engine;
  Plane work;
  float threshold;
  ConstPlane weights;
};

}  // namespace

// Smoothing and the first sharpening change `source` in place, denoising carries it to
// `destination`, and the last sharpening works there. The first step that fails ends the chain and
// leaves `destination` unfinished.
bool vdPostProcessLuma(Engine& engine, Plane source, Plane destination, bool smooth,
                       float threshold, ConstPlane weights) {
  const TraceScope trace(__func__);
  const Switches& switches = engine.switches;
  // Must come before PlanSharpening, which reads this value. It is cleared in the engine itself,
  // so it stays 0 for later readers of the tuning. As this placement also has no first pass, such
  // a picture is not sharpened here at all.
  if (switches.algorithm == Algorithm::kSuperPhoto && !engine.setup.crop() &&
      switches.sharpenPlacement == SharpenPlacement::kAfterDenoise)
    engine.tuning.secondarySharpen = 0;

  const Sharpening sharpening = PlanSharpening(engine);
  const LumaFilters filters{engine, engine.Scratch(SizeOf(source)), threshold, weights};
  if (smooth && AllowsSmoothing(switches)) filters.Smooth(source);
  return filters.Sharpen(source, sharpening.before) && filters.Denoise(source, destination) &&
         filters.Sharpen(destination, sharpening.after);
}

int ChromaSigma(float strength) {
  // At 10 the interpolation would read past the table's eleven entries. Higher strengths keep the
  // last sigma, 30.
  if (strength >= kMostDenoise) return SaturateCast(kChromaSigmas[SaturateCast(kMostDenoise)]);
  const int level = SaturateCast(strength);
  const float fraction = strength - float(level);
  // A strength of 2.25 lies a quarter of the way from 5 to 9, so 5 * 0.75 + 9 * 0.25 = 6.
  return SaturateCast(kChromaSigmas[level] * (1 - fraction) + kChromaSigmas[level + 1] * fraction);
}

// The luma must already be in `destination` when this runs. With the filter off the chroma is
// still copied, so `destination` is filled either way.
void vdDenoiseChromaPlanes(const Engine& engine, const Frame& source, const Frame& destination,
                           ChromaRadius radius, ConstPlane weights) {
  const TraceScope trace(__func__);
  if (engine.tuning.chromaDenoise <= 0) {
    CopyPlane(source.u, destination.u);
    CopyPlane(source.v, destination.v);
    return;
  }
  const int sigma = ChromaSigma(engine.tuning.chromaDenoise);
  const auto grid = [&](int index) {
    return engine.Scratch({GridExtent(source.u.width), GridExtent(source.u.height)}, index);
  };
  vdDenoiseChroma(destination.y, {source.u, source.v}, {destination.u, destination.v},
                  {grid(0), grid(1)}, {grid(2), grid(3)}, {sigma, sigma, sigma}, radius, weights,
                  engine.threads());
}

void vdAddPaddingToYChannel(Plane image, int pad) {
  const Plane padded(image.data, image.width, image.height, image.width + pad);
  // Goes from the last row up, since a row's new place can cover the old place of the next. At
  // width 100 and pad 28, row 2 moves from byte 200 to 256 and would overwrite the start of row 3
  // at 300. A row can also overlap itself, hence memmove. Row 0 stays where it is.
  for (int y = image.height - 1; y > 0 && pad > 0; --y)
    std::memmove(padded.Row(y), image.Row(y), image.width);
}

}  // namespace vxcam::superphoto
