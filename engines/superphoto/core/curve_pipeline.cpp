// The curve-merging pipeline.
#include "engines/superphoto/core/curve_pipeline.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/ghosts.h"
#include "engines/superphoto/core/merging.h"
#include "engines/superphoto/core/motion.h"
#include "engines/superphoto/core/output_stage.h"

namespace vxcam::superphoto {
namespace {

// The coarse algorithm merges a smaller picture, and keeps frames that are up to half ghosts.
constexpr float kCoarseWorkScale = 0.7f;
constexpr float kCoarseScoreLimit = 0.5;

bool IsCoarse(const Engine& engine) {
  return engine.switches.algorithm == Algorithm::kCoarseMotion;
}

// Returns the size to merge at.
Size vdSetWorkScale(Burst& burst) {
  const Size size = SizeOf(burst.reference().y);
  if (!IsCoarse(burst.engine)) return size;
  // The scale is also kept in the burst because vdBuildReferenceWeightImage multiplies its
  // sampling step by it.
  burst.workScale = kCoarseWorkScale;
  const auto scaled = [](int extent) {
    // Clearing the lowest bit makes the side even, so chroma at half size divides it exactly. A
    // side of 1001 gives 700.
    return SaturateCast(float(extent) * kCoarseWorkScale) & ~1;
  };
  return {scaled(size.width), scaled(size.height)};
}

// The output buffer lends its memory to the merge: luma, then V and U in its chroma area.
Frame PlanesInOutput(const Burst& burst, Size size, const _VDYUVImage& output) {
  const Size chroma = size / LumaPerChroma(burst.reference());
  // The offsets count the output's padding although the planes themselves are packed. An unpadded
  // 1000 x 800 output has V at byte 800000 and U at 1000000, a quarter of the luma area further
  // on.
  const Size padded = {output.width + output.extraBytesPerRow, output.height + output.extraRows};
  return {.y = PlaneAt(output.data, size),
          .u = PlaneAt(output.data + padded.area() * 5 / 4, chroma),
          .v = PlaneAt(output.data + padded.area(), chroma)};
}

void RemoveGhosts(Burst& burst, const Frame& merged) {
  Engine& engine = burst.engine;
  // Measuring comes first because vdDropGhostedFrames compares the scores that belong to it. The
  // residual is taken before the drop, so it also covers frames that are then left out.
  vdGetGhostLevel(burst);
  DistrustParallax(burst);
  engine.findings.lumaResidual = MeasureResidual(burst, &Frame::y, merged);
  vdDropGhostedFrames(burst, IsCoarse(engine)
                                 ? kCoarseScoreLimit
                                 : GhostScoreLimit(engine.tuning.ghostSensitivity, false));
}

// One frame is noisier than several, so it is denoised more and sharpened less.
bool vdPrepareSingleFrameCurves(Engine& engine) {
  Tuning& tuning = engine.tuning;
  if (engine.switches.algorithm != Algorithm::kUnsmoothed) {
    tuning.sharpenAmount = std::max(tuning.sharpenAmount - 1, 0.f);
    // A strength of 0 stays 0, so denoising that is turned off is not turned on here.
    for (float* denoise : {&tuning.lumaDenoise, &tuning.chromaDenoise}) {
      if (*denoise > 0) *denoise = std::min(*denoise + 1, kMostDenoise);
    }
  }
  return vdListAllFramesForCurves(engine, engine.frames().first(1));
}

}  // namespace

bool vdRunSuperPhotoWithCurves(Engine& engine, int reference, const _VDYUVImage& output) {
  Burst burst(engine, engine.frames(), reference);
  // The sizes must agree because the merged planes are laid out inside the output's own memory.
  if (!burst || SizeOf(output) != SizeOf(burst.reference().y)) return false;
  if (!RegisterToReference(burst)) return false;

  const Frame merged = PlanesInOutput(burst, vdSetWorkScale(burst), output);
  if (burst.mergeCount > 0) {
    FrameValidArea(burst, SizeOf(merged.y));
    RemoveGhosts(burst, merged);
  }
  engine.findings.mergeCount = burst.mergeCount;
  // Tested a second time because registration may leave no frame to merge, and RemoveGhosts may
  // drop the last one.
  if (burst.mergeCount == 0) {
    return vdPrepareSingleFrameCurves(engine) &&
           vdFinishYUVOutputWithCurves(engine, burst.frames[0], {}, output);
  }

  // Must follow RemoveGhosts: it sums the masks of the frames that remain and writes its result at
  // index mergeCount, just behind them. The last call below hands on that same image.
  vdBuildReferenceWeightImage(burst);
  const std::optional curves = BuildCurves(engine, burst.reference(), burst.positions());
  if (!curves) return false;
  MergePlanes(burst, curves, false, merged);
  return vdFinishYUVOutputWithCurves(engine, merged, burst.weightImages[burst.mergeCount], output);
}

bool vdListAllFramesForCurves(Engine& engine, std::span<const Slot> frames) {
  // An empty span has no front or back, and both are used below.
  if (frames.empty() || frames.size() > kMaxBurstFrames) return false;
  const std::optional curves = BuildCurves(engine, frames.front(), int(frames.size()));
  if (!curves) return false;
  const auto sum = [&](Plane Frame::*plane, const HeapArray<uint8_t>& table) {
    ByPosition<ConstPlane> planes;
    std::ranges::transform(frames, planes.begin(), plane);
    // The last frame's plane is a source and also the destination. With a single frame, as
    // vdPrepareSingleFrameCurves passes, the curve is therefore applied in place.
    vdApplyMergeCurve({{planes.data(), frames.size()}, frames.back().*plane}, table.span(),
                      engine.threads());
  };
  sum(&Frame::y, curves->y);
  sum(&Frame::u, curves->u);
  sum(&Frame::v, curves->v);
  return true;
}

}  // namespace vxcam::superphoto
