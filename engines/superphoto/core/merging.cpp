// The calls to the merge kernels.
#include "engines/superphoto/core/merging.h"

#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/residual.h"
#include "engines/superphoto/merge/warp_merge.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

// Sums or warps the frames of a burst into one picture, plane by plane, optionally through lookup
// tables. BuildCurves makes those tables and records their gamma and gain; MergePlanes then merges
// luma, rescales the burst's grids, merges chroma and measures what misfit is left there. Frames
// that need no aligning take the short road of vdApplyMergeCurve, which adds them up here in
// strips and looks up each sum.
void vdSumPlanesThroughCurve(PlaneList list, MergeTable table, Range rows) {
  constexpr int kStrip = 512;
  for (int y = rows.first; y <= rows.last; ++y) {
    for (int left = 0; left < list.output.width; left += kStrip) {
      const int width = std::min(kStrip, list.output.width - left);
      uint32_t sums[kStrip] = {};
      for (const ConstPlane frame : list.frames) {
        const uint8_t* const from = frame.Row(y) + left;
        for (int x = 0; x < width; ++x) sums[x] += from[x];
      }
      // Written only once every frame has been added for this strip, so the output may share its
      // pixels with one of the frames.
      uint8_t* const to = list.output.Row(y) + left;
      for (int x = 0; x < width; ++x) to[x] = table[sums[x]];
    }
  }
}

}  // namespace

std::optional<MergeCurves> BuildCurves(Engine& engine, const Frame& frame, int count) {
  const TraceScope trace(__func__);
  const Tuning& tuning = engine.tuning;
  std::optional curves =
      vdBuildMergeCurves({tuning.curveParamA, tuning.curveLevel, tuning.curveParamB},
                         engine.switches.curveStrength, frame.y, frame.u, frame.v, count);
  if (curves) {
    engine.findings.curveGamma = curves->statistics.gamma;
    engine.findings.curveGain = curves->statistics.luma_gain;
  }
  return curves;
}

float MeasureResidual(const Burst& burst, Plane Frame::*plane, const Frame& merged) {
  const TraceScope trace(__func__);
  return vdEstimateResidualError(MergeList(burst, plane, merged).planes(), {}, burst.forwardGrids,
                                 burst.validRect, CellGridOf(burst.engine));
}

void MergePlanes(Burst& burst, const std::optional<MergeCurves>& curves, bool upscale,
                 const Frame& merged) {
  const TraceScope trace(__func__);
  Engine& engine = burst.engine;
  const MergeList y(burst, &Frame::y, merged), u(burst, &Frame::u, merged),
      v(burst, &Frame::v, merged);
  const auto merge = [&](PlaneList first, MergeTable first_table, PlaneList second = {},
                         MergeTable second_table = {}) {
    // The weights of the luma list serve the chroma passes too.
    vdWarpMergePlanes(first, second, y.weights(), burst.inverseGrids, burst.forwardGrids,
                      burst.validRect, first_table, second_table, CellGridOf(engine),
                      engine.threads(), curves ? MergeMode::kWeighted : MergeMode::kNearest,
                      upscale);
  };

  merge(y.planes(), curves ? curves->y.span() : MergeTable());
  // This changes the burst itself: luma has to be merged before it, chroma after it, and a second
  // call on the same burst would start from chroma grids.
  vdScaleGridsForChroma(burst);
  if (!curves) {
    merge(u.planes(), {}, v.planes(), {});
  } else if (!upscale) {
    // Each table has to travel with its own plane, so V comes first together with V's curve.
    merge(v.planes(), curves->v.span(), u.planes(), curves->u.span());
  } else {
    merge(u.planes(), curves->u.span());
    merge(v.planes(), curves->v.span());
  }

  // With the reference alone there is nothing to compare, and the chroma findings keep their
  // former values.
  if (burst.mergeCount == 0) return;
  engine.findings.chromaResidualA = MeasureResidual(burst, &Frame::u, merged);
  engine.findings.chromaResidualB = MeasureResidual(burst, &Frame::v, merged);
}

void vdApplyMergeCurve(PlaneList list, MergeTable table, int threads) {
  // Each band writes its own output rows only, so the threads need no locking.
  ForEachRange(list.output.height, threads,
               [&](Range rows) { vdSumPlanesThroughCurve(list, table, rows); });
}

}  // namespace vxcam::superphoto
