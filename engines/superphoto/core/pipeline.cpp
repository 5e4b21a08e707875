// The burst pipeline: keep the sharpest frames, register them to the reference, drop the ghosted
// ones, merge, and finish the picture in the caller's format.
#include "engines/superphoto/core/pipeline.h"

#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/ghosts.h"
#include "engines/superphoto/core/merging.h"
#include "engines/superphoto/core/motion.h"
#include "engines/superphoto/core/noise_model.h"
#include "engines/superphoto/core/output_stage.h"
#include "engines/superphoto/core/selection.h"
#include "engines/superphoto/formats/layouts.h"
#include "engines/superphoto/formats/yuv_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

constexpr int kMostMergedFrames = 5;
constexpr int kFarBorder = 3;  // columns and rows that are left for the merge to interpolate with
constexpr float kAssumedResidual = 4;

// The formats that are merged as NV21 and converted afterwards.
struct Conversion {
  int format;
  LayoutConverter* convert;
};
constexpr Conversion kConversions[] = {
    {VD_YUV_I420, YUV420PFromYUVNV21Parallel},
    {VD_YUV_YUYV, YUYVFromYUVNV21Parallel},
    {VD_YUV_UYVY, UYVYFromYUVNV21Parallel},
};

// Null for a format that is merged into directly.
const Conversion* ConversionFrom(int format) {
  const Conversion* conversion = std::ranges::find(kConversions, format, &Conversion::format);
  return conversion == std::end(kConversions) ? nullptr : conversion;
}

// Where the merge writes the picture: into the caller's buffer, as NV21 for a format that is
// converted afterwards, unless that NV21 would not fit. An I420 picture of odd width can be a byte
// shorter than it, and its NV21 is then merged into `apart`.
std::optional<_VDYUVImage> MergedImage(const Engine& engine, const Conversion* conversion,
                                       HeapArray<uint8_t>& apart) {
  const auto [width, height] = engine.geometry.output;
  const int format = conversion ? VD_YUV_NV21 : engine.setup.format;
  const int64_t bytes = FrameBytes(format, width, height);
  if (bytes <= FrameBytes(engine.setup.format, width, height))
    return _VDYUVImage{format, width, height, 0, 0, engine.output};
  apart = NewArray<uint8_t>(bytes);
  if (!apart) return std::nullopt;
  return _VDYUVImage{format, width, height, 0, 0, apart.data()};
}

// Converts the merged NV21 into the caller's buffer, through the work buffer.
void ConvertToCallersFormat(Engine& engine, const Conversion& conversion,
                            const _VDYUVImage& merged) {
  const TraceScope trace(__func__);
  uint8_t* const work = engine.workBuffer.data();
  conversion.convert(merged.data, work, merged.width, merged.height, engine.threads());
  std::copy_n(work, FrameBytes(conversion.format, merged.width, merged.height), engine.output);
}

void RemoveGhosts(Burst& burst) {
  const TraceScope trace(__func__);
  Findings& findings = burst.engine.findings;
  findings.ghostLevel = vdGetGhostLevel(burst);
  vdDropGhostedFrames(
      burst, GhostScoreLimit(burst.engine.tuning.ghostSensitivity, IsNoisy(findings.ghostLevel)));
  DistrustParallax(burst);
  findings.mergeCount = burst.mergeCount;
}

// Returns the size to merge at.
Size FramePicture(Burst& burst) {
  const TraceScope trace(__func__);
  const Size frame_size = SizeOf(burst.reference().y);
  const Size merge_size = vdFitMergeSizeToValidArea(burst);
  FrameValidArea(burst, frame_size);
  vdBuildReferenceWeightImage(burst);
  ScaleOutput(burst, frame_size, merge_size);
  return merge_size;
}

bool Merge(Burst& burst, const Frame& merged) {
  const TraceScope trace(__func__);
  Engine& engine = burst.engine;
  std::optional<MergeCurves> curves;
  if (engine.tuning.curveLevel > 0) {
    curves = BuildCurves(engine, burst.reference(), burst.positions());
    if (!curves) return false;
  }
  engine.findings.lumaResidual =
      burst.mergeCount > 0 ? MeasureResidual(burst, &Frame::y, merged) : kAssumedResidual;
  MergePlanes(burst, curves, engine.geometry.upscale, merged);
  return true;
}

void RetuneForNoise(Engine& engine) {
  Tuning& tuning = engine.tuning;
  if (tuning.skipNoiseModel || engine.findings.mergeCount < 2) return;
  if (tuning.noiseLevel > 0 && tuning.noiseLevel < 100) return vdAdjustForNoiseLevel(tuning);
  vdTuneFromResidualNoise(tuning, engine.geometry.zoom, engine.findings.lumaResidual);
}

}  // namespace

bool Process(Engine& engine, const VDSuperPhotoRunParameters& parameters) {
  const TraceScope trace(__func__);
  if (engine.setup.bayer() || engine.addedFrames == 0 || !engine.output) return false;
  const ScopedThreadPool pool(engine.threads());
  vdSetSuperPhotoRunParameters(parameters, engine.tuning);
  vdTuneParemtersBasedOnISO(engine.tuning, engine.geometry.zoom, engine.setup.crop());
  if (!vdSelectSharpestFrames(engine, kMostMergedFrames)) return false;
  const Conversion* conversion = ConversionFrom(engine.setup.format);
  HeapArray<uint8_t> apart;
  const std::optional output = MergedImage(engine, conversion, apart);
  if (!output || !vdRunSuperPhotoYUV(engine, 0, *output)) return false;
  if (conversion) ConvertToCallersFormat(engine, *conversion, *output);
  return true;
}

bool vdRunSuperPhotoYUV(Engine& engine, int reference, const _VDYUVImage& output) {
  const TraceScope trace(__func__);
  Burst burst(engine, engine.frames(), reference);
  if (!burst) return false;
  burst.validRect.x1 -= kFarBorder;
  burst.validRect.y1 -= kFarBorder;

  if (!RegisterToReference(burst)) return false;
  RemoveGhosts(burst);
  const Size size = FramePicture(burst);
  // Luma is merged straight into the output. Even if it is still to be resized, that saves a plane.
  const bool fits = size.area() <= SizeOf(output).area();
  const OwnedFrame merged(size, size / 2, fits ? output.data : nullptr);
  if (!merged || !Merge(burst, merged)) return false;
  RetuneForNoise(engine);
  return vdFinishYUVOutput(engine, merged, burst.weightImages[burst.mergeCount], output);
}

}  // namespace vxcam::superphoto
