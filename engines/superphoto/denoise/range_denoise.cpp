#include "engines/superphoto/denoise/range_denoise.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/chroma_passes.h"
#include "engines/superphoto/denoise/luma_passes.h"
#include "engines/superphoto/filters/splitters.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

constexpr int kFinalSpacing = 2;

// Bands of whole grid rows: in pixels they start on even rows and never overlap.
Range vdSplitRowsEven(Part part, int height) {
  return vdSplitRangeGuided(part, GridExtent(height) - 1);
}

void RunPass(int height, int threads, FunctionRef<void(Range)> pass) {
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    const Range rows = vdSplitRowsEven(part, height);
    if (!rows.empty()) pass(rows);
  });
}

// The sigmas of the luma passes, and a weight that every sample of the last one gets on top.
struct LumaPlan {
  int sample_sigmas[3];
  int final_sigma;
  int final_lift;
};

LumaPlan PlanLuma(LumaMode mode, float strength) {
  if (mode == LumaMode::kPlain || mode == LumaMode::kGamma) {
    return {{8, 8, 8}, 16, strength > 5 ? 10 : 0};
  }
  const float factor =
      AtStrength({0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}, strength);
  const auto sigma = [factor](float widest) {
    return SaturateCast(std::max(widest * factor, 1.0f));
  };
  return {{sigma(8), sigma(8), sigma(16)}, sigma(24), 5};
}

// The largest difference alone is not lifted.
RangeWeights Lifted(RangeWeights weights, int lift) {
  for (int i = 0; i < kDifferenceCount - 1; ++i) weights.entries[i] += lift;
  return weights;
}

// Leaves its result in `work`.
void SmoothLumaGrid(ConstPlane source, Grid work, Grid tmp, const LumaPlan& plan, int threads) {
  constexpr int kSpacings[] = {16, 8, 4};
  const ConstGrid inputs[] = {ConstGrid::Within(source), work, tmp};
  const Grid outputs[] = {work, tmp, work};
  for (int i = 0; i < 3; ++i) {
    const LumaSamplePass pass{
        source,     inputs[i],    i > 0,
        outputs[i], kSpacings[i], LumaWeights(vdBuildRangeWeightLut(plan.sample_sigmas[i]))};
    RunPass(source.height, threads, [&](Range rows) { vdDenoiseLumaSamplePass(pass, rows); });
  }
}

struct NormalAndWide {
  explicit NormalAndWide(int sigma)
      : NormalAndWide(vdBuildRangeWeightLuts(sigma, std::min(sigma, 30) + 5)) {}
  explicit NormalAndWide(const RangeWeightPair& tables) : normal(tables[0]), wide(tables[1]) {}

  CrossWeights normal;
  CrossWeights wide;
};

}  // namespace

bool vdDenoiseLuma(ConstPlane source, Plane destination, Plane work, Plane tmp, float strength,
                   LumaMode mode, int threads, ConstPlane mask, float detail) {
  if (!HasSamples(source)) return true;
  const bool gamma = mode == LumaMode::kGamma;
  const bool detailed = !gamma && detail > 0;
  OwnedPlane unfiltered;
  if (detailed && HasSamples(mask) && source.data == destination.data) {
    unfiltered = OwnedPlane::CopyOf(SystemHeap(), source);
    if (!unfiltered) return false;
    source = unfiltered.view();
  }

  strength = LimitStrength(strength);
  const LumaPlan plan = PlanLuma(mode, strength);
  const bool steep = gamma || mode == LumaMode::kPlain;
  const LumaFinalPass last{
      .guide = source,
      .source = Grid::Adjacent(work),
      .destination = destination,
      .spacing = kFinalSpacing,
      .weights = LumaWeights(Lifted(vdBuildRangeWeightLut(plan.final_sigma), plan.final_lift)),
      .own_weight = OwnWeight(steep ? OwnWeightCurve::kSteep : OwnWeightCurve::kGentle, strength),
      .mask = mask,
      .detail = detail};
  const auto run_last = gamma      ? vdDenoiseLumaFinalPassGamma
                        : detailed ? vdDenoiseLumaFinalPassDetail
                                   : vdDenoiseLumaFinalPass;
  SmoothLumaGrid(source, Grid::Adjacent(work), Grid::Adjacent(tmp), plan, threads);
  RunPass(source.height, threads, [&](Range rows) { run_last(last, rows); });
  return true;
}

void vdDenoiseChroma(ConstPlane luma, UvPair<ConstPlane> source, UvPair<Plane> destination,
                     UvPair<Plane> work, UvPair<Plane> tmp, ChromaSigmas sigmas,
                     ChromaRadius radius, ConstPlane mask, int threads) {
  if (!HasSamples(luma) || !HasSamples(source.u)) return;
  const NormalAndWide by_luma(sigmas.luma), by_u(sigmas.u), by_v(sigmas.v);
  ChromaPass pass{.luma_source = luma,
                  .luma_guide = luma,
                  .guide = source,
                  .source = {ConstGrid::Within(source.u), ConstGrid::Within(source.v)},
                  .weights = {by_luma.normal, by_u.normal, by_v.normal},
                  .wide_weights = {by_luma.wide, by_u.wide, by_v.wide},
                  .mask = mask};
  const auto smooth_grid = [&](int spacing, UvPair<Plane> into) {
    const UvPair<Grid> grids{Grid::Adjacent(into.u), Grid::Adjacent(into.v)};
    pass.spacing = spacing;
    RunPass(source.u.height, threads,
            [&](Range rows) { vdDenoiseChromaGridPass(pass, grids, rows); });
    pass.source = {grids.u, grids.v};
  };
  const bool small = radius == ChromaRadius::kSmall;
  smooth_grid(small ? 14 : 26, work);
  smooth_grid(small ? 6 : 8, tmp);
  pass.spacing = kFinalSpacing;
  RunPass(source.u.height, threads,
          [&](Range rows) { vdDenoiseChromaFinalPass(pass, destination, rows); });
}

}  // namespace vxcam::superphoto
