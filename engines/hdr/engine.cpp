/*
 * Puts the single-shot and continuous modes behind one table of functions that take an HdrEngine
 * pointer. The static entries check their arguments before handing the work on; registering and
 * processing go to the mode fixed at creation, and processing needs a registered frame.
 * CreateEngine checks the configuration, then builds the engine on the caller's heap, and the
 * destroy entry returns it there.
 */
#include "engines/hdr/engine.h"

#include "engines/common/bands.h"
#include "engines/hdr/continuous.h"
#include "engines/hdr/exposure.h"
#include "engines/hdr/exposure_limits.h"
#include "engines/hdr/single_shot.h"
#include "engines/hdr/strips.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr uint32_t kLeastSide = 64;
constexpr int kFacesForEvaluation = 5;

// The format is tested first, so that an unaccepted one is reported as kHdrBadFormat whatever else
// is wrong with the image.
FbStatus CheckReference(const FbImage& image) {
  if (!IsAccepted(image.format)) return kHdrBadFormat;
  return FbImageIsValid(&image) ? kFbOk : kFbBadArgument;
}

class Engine : public HdrEngine {
 public:
  Engine(FbHeap* heap, const HdrConfig& config, HdrExposureLimits limits)
      : HdrEngine{&kOps},
        heap_(heap),
        shape_{config.format, int(config.width), int(config.height)},
        limits_(limits),
        is_continuous_(config.mode == kHdrModeContinuous),
        use_faces_(config.flags & kHdrFlagFaces) {}

  FbStatus Open() {
    if (use_faces_ && face_search_.Open(heap_) != kFbOk) return kFbNoMemory;
    return is_continuous_ ? continuous_.Open(heap_, shape_.format, shape_.width, shape_.height)
                          : single_shot_.Open(heap_, shape_.format, shape_.width, shape_.height);
  }

 private:
  static const HdrEngineOps kOps;

  static void HdrEngineDestroy(HdrEngine* engine) {
    // A null engine stays null through the cast and is ignored.
    if (auto* self = static_cast<Engine*>(engine)) HeapDeleter{self->heap_}(self);
  }

  static FbStatus AnalyzeImage(HdrEngine* engine, const FbImage* image, float* dark_ev,
                               float* bright_ev) {
    if (!engine || !image || !dark_ev || !bright_ev) return kFbBadArgument;
    *dark_ev = *bright_ev = 0;
    // From here on a refusal leaves both shifts at 0. The image need not have the engine's size or
    // format.
    if (FbStatus status = CheckReference(*image)) return status;
    const ExposureShifts shifts = SuggestExposures(*image);
    *dark_ev = shifts.dark_ev;
    *bright_ev = shifts.bright_ev;
    return kFbOk;
  }

  static FbStatus HdrEngineEvaluateImage(HdrEngine* engine, const FbImage* reference,
                                         uint32_t* eval, uint32_t reserved) {
    if (!engine || !reference || !eval || reserved != 0) return kFbBadArgument;
    *eval = HDRE_EVAL_NO_HDR;
    if (FbStatus status = CheckReference(*reference)) return status;
    *eval = ChooseFrames(*reference);
    // use_faces_ can change after creation: a single-shot process call without parameters turns
    // the faces off here too.
    if (const auto* self = static_cast<Engine*>(engine); self->use_faces_) {
      *eval = ReviseForFaces(
          *eval, self->face_search_.HdrFaceSearch(*reference, kFacesForEvaluation).span());
    }
    return kFbOk;
  }

  static FbStatus HdrEngineRegisterImage(HdrEngine* engine, const FbImage* image,
                                         const HdrExposure* exposure) {
    if (!engine || !image) return kFbBadArgument;
    return static_cast<Engine*>(engine)->Register(*image, exposure);
  }

  static FbStatus HdrEngineProcess(HdrEngine* engine, uint32_t selector, uint32_t level,
                                   const HdrProcessParams* params, const FbImage** result) {
    // Cleared before the other checks, so that a refused call leaves null and not an old picture.
    if (result) *result = nullptr;
    if (!engine || selector > 1 || !result) return kFbBadArgument;
    auto* self = static_cast<Engine*>(engine);
    const OverlayStyle style = {selector == 1, level};
    // The many rounds of bands of one call, from the alignment to the conversion, run on the same
    // few threads, where each round started and joined threads of its own.
    const BandCrew crew(kBands);
    // Continuous mode does not read `params`, so it reports no progress and ignores the flags.
    return self->is_continuous_ ? self->ProcessContinuous(style, result)
                                : self->ProcessSingleShot(style, params, result);
  }

  FbStatus Register(FbImage image, const HdrExposure* exposure) {
    // Either chroma order is accepted: it leaves in the order in which it came.
    if (IsSemiPlanar420(image.format) && IsSemiPlanar420(shape_.format))
      image.format = shape_.format;
    if (image.format != shape_.format) return kFbBadArgument;
    if (image.width != shape_.width || image.height != shape_.height) return kHdrBadSize;
    if (!FbImageIsValid(&image)) return kFbBadArgument;
    // A null exposure skips the range check. The frame is stored last, so a refused one does not
    // upset continuous mode's alternation of dark and light.
    if (exposure && !limits_.Admit(*exposure)) return kHdrExposureOutOfRange;
    is_continuous_ ? continuous_.Register(image) : single_shot_.Register(image);
    return kFbOk;
  }

  HdrStageContext NewContext() const {
    return {heap_, ScaleShift(shape_.width, shape_.height), use_faces_ ? &face_search_ : nullptr};
  }

  FbStatus ProcessContinuous(OverlayStyle style, const FbImage** result) {
    // Continuous::Process would take a count of zero for a complete pair.
    if (continuous_.empty()) return kHdrNothingRegistered;
    HdrStageContext context = NewContext();
    return continuous_.Process(context, style, result);
  }

  FbStatus ProcessSingleShot(OverlayStyle style, const HdrProcessParams* params,
                             const FbImage** result) {
    if (single_shot_.empty()) return kHdrNothingRegistered;
    const Progress progress = params ? Progress(params->progress, params->context) : Progress();
    // A failed Begin returns without End; past this point every path reaches End.
    if (FbStatus status = progress.Begin()) return status;

    // The flag turns the face search on for good; only a call without parameters turns it off.
    const uint32_t flags = params ? params->flags : 0;
    const bool wants_faces = flags & kHdrFlagFaces;
    // With a search opened at creation, flags of 0 leave it on, a null `params` turns it off,
    // flags of 0 then leave it off, and kHdrFlagFaces turns it on again.
    if (wants_faces || !params) use_faces_ = wants_faces && face_search_.is_open();

    // Made after use_faces_ is settled, because that decides whether the context gets the face
    // search or null.
    HdrStageContext context = NewContext();
    context.stretch = flags & kHdrFlagStretch;
    context.progress = progress;
    // Faces can be asked for only if the configuration had the flag too, since only Open() opens
    // the search.
    const FbStatus status =
        wants_faces && !use_faces_
            ? kFbBadArgument
            : single_shot_.Process(context, style, flags & kHdrFlagFaceBoxes, result);
    progress.End();
    return status;
  }

  FbHeap* const heap_;
  const FbImage shape_;  // the caller's format and size
  const HdrExposureLimits limits_;
  const bool is_continuous_;
  bool use_faces_;
  FaceSearch face_search_;
  SingleShot single_shot_;
  Continuous continuous_;
};

// Filled by position, so the order must be that of the fields of HdrEngineOps.
const HdrEngineOps Engine::kOps = {HdrEngineDestroy, AnalyzeImage, HdrEngineEvaluateImage,
                                   HdrEngineRegisterImage, HdrEngineProcess};

}  // namespace

FbStatus CheckConfig(const HdrConfig& config) {
  // Checked first: with another size, the fields below may not lie where this code reads them.
  if (config.size != sizeof(HdrConfig)) return kFbBadStructSize;
  if (config.mode != kHdrModeSingleShot && config.mode != kHdrModeContinuous) return kFbBadArgument;
  if (!IsAccepted(config.format)) return kHdrBadFormat;
  if (config.width < kLeastSide || config.height < kLeastSide) return kHdrBadSize;
  return HdrExposureLimits::From(config) ? FbStatus{kFbOk} : kFbBadArgument;
}

FbStatus CreateEngine(FbHeap* heap, const HdrConfig& config, HdrEngine** out) {
  const TraceScope trace(__func__);
  if (FbStatus status = CheckConfig(config)) return status;
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. As both sides are at least
  // 64, the limit also makes each fit the int that Engine keeps.
  if (uint64_t{config.width} * config.height > INT32_MAX) return kFbNoMemory;

  // The first heap is where the engine is allocated, the second its constructor argument.
  // CheckConfig has shown that From() has a value. If Open fails, the pointer frees the engine and
  // `out` is not written.
  HeapPtr<Engine> engine = HeapNew<Engine>(heap, heap, config, *HdrExposureLimits::From(config));
  if (!engine || engine->Open() != kFbOk) return kFbNoMemory;
  *out = engine.release();
  return kFbOk;
}

}  // namespace vxcam::hdr
