// Filters, tone mapping, resizing, and the return to the output's layout.
#include "engines/superphoto/core/output_stage.h"

#include "engines/superphoto/core/noise_model.h"
#include "engines/superphoto/core/post_process.h"
#include "engines/superphoto/filters/blur3x3.h"
#include "engines/superphoto/filters/fast_sharpen.h"
#include "engines/superphoto/filters/sharpen.h"
#include "engines/superphoto/formats/chroma_write_back.h"
#include "engines/superphoto/resize/bilinear.h"
#include "engines/superphoto/tone/global_curves.h"
#include "engines/superphoto/tone/illumination.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

// Turns a merged frame into the finished output by two roads, both of which filter luma, then
// chroma, then map tones, and write the output's layout last. vdFinishYUVOutput works in place on
// the merged planes and enlarges them if the geometry has an intermediate size.
// vdFinishYUVOutputWithCurves first retunes the filters from the merge's residual, and filters
// into a separate frame, which either lies in the output or is resized into it. Both return false
// if the luma step fails, before chroma is touched.
constexpr int kUpscaleKernel = 4;
constexpr float kHighestCurveThreshold = 6;

void LiftShadows(const Engine& engine, const Frame& frame, int saturation) {
  // Curves that were asked for have stretched the picture already, if they could.
  const float gain = engine.findings.curveGain;
  // The negated test also counts a NaN gain as no gain.
  const bool stretch = engine.tuning.curveLevel != 0 && !(gain > 0);
  vdApplyIlluminationMapping(frame.y, frame.u, frame.v, engine.tuning.toneMapLevel, saturation,
                             engine.threads(), gain,
                             stretch ? WhitePoint::kPercentile : WhitePoint::kNone);
}

// The blur keeps the merge's pixels from showing as steps, and the sharpening makes up for it.
void EnlargeLuma(const Engine& engine, ConstPlane luma, ConstPlane weights, Plane output) {
  const TraceScope trace(__func__);
  const int threads = engine.threads();
  const bool blur = engine.switches.blurBeforeUpscale;
  // The picture is always copied or blurred to scratch first, so `luma` itself stays unchanged.
  const Plane source = engine.Scratch(SizeOf(luma));
  blur ? vdGaussBlur3x3(luma, source, threads) : CopyPlane(luma, source);
  vdResizeBilinear3Rows(source, output, 0, threads);

  const float amount = engine.tuning.secondarySharpen;
  if (!blur || amount <= 0) return;
  // This takes the scratch area that held `source`, which is free only now that the resizing has
  // read it.
  const Plane work = engine.Scratch(SizeOf(output));
  if (engine.switches.useFastSharpen) {
    CopyPlane(output, work);
    vdFastSharpenRun(work, output, weights, amount, threads);
  } else {
    vdSharpenWithMask(output, work, kUpscaleKernel, amount, engine.findings.lumaResidual, weights,
                      MaskMode::kHalveAbove15, threads);
  }
}

void WriteResized(const Frame& frame, const _VDYUVImage& output, int threads) {
  const int padding = output.extraBytesPerRow;
  const Plane luma(output.data, output.width, output.height, output.width + padding);
  vdResizeBilinear(frame.y, luma, padding, threads);
  vdResizeBilinearUV(frame.u, frame.v, output, output.extraRows, padding, threads);
}

}  // namespace

bool vdFinishYUVOutput(Engine& engine, const Frame& merged, ConstPlane weights,
                       const _VDYUVImage& output) {
  const TraceScope trace(__func__);
  // Input and output are the same plane, so the merged luma is gone after this call.
  if (!vdPostProcessLuma(engine, merged.y, merged.y, false, engine.findings.lumaResidual, weights))
    return false;
  vdDenoiseChromaPlanes(engine, merged, merged, ChromaRadius::kLarge, {});
  if (engine.tuning.toneMapLevel > 0) LiftShadows(engine, merged, engine.tuning.curveParamB);

  if (engine.geometry.intermediate) {
    // This road writes rows exactly the output's width apart and passes 0 for padding and extra
    // rows, so it needs a packed output.
    EnlargeLuma(engine, merged.y, weights, PlaneAt(output.data, SizeOf(output)));
    vdResizeBilinearUV(merged.u, merged.v, output, 0, 0, engine.threads());
    vdCompleteChroma(output, 0, 0);
  } else {
    vdSetUVData(merged.u, merged.v, output, 0, 0);
  }
  return true;
}

bool vdFinishYUVOutputWithCurves(Engine& engine, const Frame& merged, ConstPlane weights,
                                 const _VDYUVImage& output) {
  const Findings& findings = engine.findings;
  // The residual says something about noise only if a frame was merged into the reference. The
  // retuning has to precede the filters, which read their strengths from engine.tuning.
  if (findings.mergeCount > 0 && !engine.tuning.skipNoiseModel)
    vdTuneFromResidualNoise(engine.tuning, engine.geometry.zoom, findings.lumaResidual);

  const bool resize = engine.switches.algorithm == Algorithm::kCoarseMotion;
  // When resizing, the frame gets memory of its own, since its size is not the output's. Otherwise
  // it is built at output.data, which saves a copy.
  const OwnedFrame frame(SizeOf(merged.y), SizeOf(merged.u), resize ? nullptr : output.data);
  // A residual of 4.2 is used as it is, one of 9 counts as 6.
  const float threshold = std::min(findings.lumaResidual, kHighestCurveThreshold);
  if (!frame || !vdPostProcessLuma(engine, merged.y, frame.y, true, threshold, weights))
    return false;
  vdDenoiseChromaPlanes(engine, merged, frame, ChromaRadius::kSmall, weights);
  if (resize || engine.switches.sigmoidToneMap) {
    vdApplySigmoidCurve(frame.y, frame.u, frame.v, findings.curveGamma, engine.tuning.toneMapLevel,
                        CurveTarget::kLuma, engine.threads());
  } else {
    // A saturation of 0 is passed here, where the other road passes curveParamB.
    LiftShadows(engine, frame, 0);
  }

  if (resize) {
    WriteResized(frame, output, engine.threads());
  } else {
    // Luma was filtered packed, so its rows are spread only after the last filter has run. With a
    // width of 4000 and a padding of 96, row 2 moves from byte 8000 to 8192.
    vdAddPaddingToYChannel(frame.y, output.extraBytesPerRow);
    // The writer must match the size of the chroma planes, which halfChroma has halved once more.
    const auto write_chroma = engine.switches.halfChroma ? vdSetUVDataFromHalf : vdSetUVData;
    write_chroma(frame.u, frame.v, output, output.extraRows, output.extraBytesPerRow);
  }
  return true;
}

}  // namespace vxcam::superphoto
