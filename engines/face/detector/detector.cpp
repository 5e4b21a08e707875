// The entry points and the table of operations.
#include "engines/face/detector/detector.h"

#include "engines/common/pool_heap.h"
#include "engines/face/detector/prepare.h"
#include "engines/face/detector/report.h"
#include "engines/face/detector/scene.h"
#include "engines/face/detector/sized_record.h"
#include "engines/face/detector/still.h"
#include "engines/face/detector/verify_box.h"
#include "engines/face/detector/video/tracker.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// The cast holds because Build makes every detector as a Detector.
Detector& Self(FdDetector* detector) { return *static_cast<Detector*>(detector); }

// The heap and the flag live inside the detector, so both are read before it is destroyed. The
// heap goes last, since the detector's own memory comes from it.
void FdDetectorDestroy(FdDetector* detector) {
  FbHeap* const heap = Self(detector).heap;
  const bool releases_heap = Self(detector).variant.releases_heap;
  HeapDeleter{heap}(&Self(detector));
  if (releases_heap) HeapRelease(heap);
}

// `previous` is cast straight back to a Face, so it has to be null or a face that this detector
// handed out. Faces that the settings hold back are skipped, and null ends the walk.
FdFace* FdNextFace(FdDetector* detector, FdFace* previous) {
  Detector& self = Self(detector);
  Face* face = static_cast<Face*>(previous);
  do {
    face = self.faces.After(face);
  } while (face && !IsReportable(*face, self.settings));
  return face ? Report(*face, self.settings) : nullptr;
}

void FdSelectPrimaryFace(Detector& self) {
  // The exchange comes first so that a mode change is used up in either mode. Stills forget the
  // primary face each time, as one picture says nothing about the next.
  if (std::exchange(self.mode_changed, false) || !self.settings.video()) self.primary.Forget();
  self.primary.Select(self.faces, self.face_count, self.frame_width, self.frame_height);
}

FbStatus FdDetectFrame(FdDetector* detector, const FdImage* record, FdProgressFn progress,
                       void* user, const FdFrameTiming* timing) {
  const TraceScope trace(__func__);
  const std::optional<FdImage> image = ReadImageRecord(record);
  if (!detector || !image) return kFbBadArgument;
  Detector& self = Self(detector);
  // Without a timing record the frame is converted.
  const bool convert = !timing || timing->noConversion == 0;
  if (FbStatus status = FdPrepareDetection(self, *image, {progress, user}, convert)) return status;
  self.effort.TakeTiming(timing, self.settings, self.tuning);
  // A frame that asks for no conversion gets as far as having its timing taken. It is not
  // searched, and the faces' primary choice is not made again.
  if (!convert) return kFbUnsupported;

  const FbStatus status = self.settings.video() ? FdTrackFaces(self) : SearchStill(self);
  self.started = true;
  // Runs even when the search failed, so the status is only returned afterwards.
  FdSelectPrimaryFace(self);
  if (status != kFbOk) return status;
  const auto reportable = [&](const Face& face) { return IsReportable(face, self.settings); };
  // Faces may be held that are not reportable. They do not count as a find, so kFdNoFace can be
  // returned while the list is not empty.
  return self.faces.FindIf(reportable) ? FbStatus{kFbOk} : FbStatus{kFdNoFace};
}

FbStatus FdDetectStill(FdDetector* detector, const FdImage* image, FdProgressFn progress,
                       void* user) {
  return FdDetectFrame(detector, image, progress, user, nullptr);
}

uint32_t FdGetVersion(FdDetector*) { return 0x1001e; }

// What `out` points to depends on the variant: integers where faces are scored, a face pointer
// otherwise. The pointer is set to null before the request is refused.
FbStatus DetectExIfOffered(FdDetector* detector, const FdDetectExRequest* request, void* out) {
  Detector& self = Self(detector);
  if (self.variant.scores_faces) return FdDetectEx(self, request, static_cast<int32_t*>(out));
  if (out) *static_cast<FdFace**>(out) = nullptr;
  return kFbUnsupported;
}

// Drops the faces but keeps the settings, the tuning and the passes.
FbStatus FdReset(FdDetector* detector) {
  Detector& self = Self(detector);
  self.faces.Clear();
  self.face_count = 0;
  // The held frame would bring the faces back.
  self.frames_since_full = self.tuning.scan_interval;
  return kFbOk;
}

FbStatus FdSetMode(FdDetector* detector, int32_t mode) {
  Self(detector).mode_changed = mode != 0;
  if (mode == 0) return kFbOk;
  return mode == 1 || mode == 2 ? kFbUnsupported : kFbBadArgument;
}

// Unlike FdNextFace, this does not ask whether the face is reportable.
FdFace* FdGetPrimaryFace(FdDetector* detector) {
  Detector& self = Self(detector);
  Face* const face = self.primary.Find(self.faces);
  return face ? Report(*face, self.settings) : nullptr;
}

// Null parameters leave the settings alone but still derive the tuning from them, which Configure
// needs for a detector created with defaults. If the parameters are refused, the old tuning stays.
FbStatus FdSetParams(FdDetector* detector, const FdParams* params) {
  Detector& self = Self(detector);
  if (params) {
    if (FbStatus status = ApplyParams(*params, self.variant, self.started, self.settings)) {
      return status;
    }
  }
  self.tuning = Tuning::From(self.settings);
  return kFbOk;
}

// The entries are matched by position, so their order must follow that of FdDetectorOps.
constexpr FdDetectorOps kOperations = {
    FdDetectorDestroy, FdDetectStill, FdNextFace, FdGetVersion,     DetectExIfOffered,
    FdReset,           FdDetectFrame, FdSetMode,  FdGetPrimaryFace, FdSetParams};

// The parameters come first because the passes are built from the settings. `rolls` stays null
// when the caller's record is too short to contain that field.
FbStatus Configure(Detector& detector, const FdParams* params) {
  if (FbStatus status = FdSetParams(&detector, params)) return status;
  FdSelectMaskThreshold(detector, kMaybeSkin);
  const int16_t* rolls = nullptr;
  if (params) ReadIfCovered(params, &FdParams::rolls, rolls);
  return detector.passes.Build(detector.heap, rolls, detector.settings);
}

FbStatus Build(const Variant& variant, FbHeap* heap, const FdParams* params, FdDetector** out) {
  if (!out || (params && !HasValidSize(*params))) return kFbBadArgument;
  *out = nullptr;
  if (!heap) return kFbFailed;
  HeapPtr<Detector> detector = HeapNew<Detector>(heap, &kOperations, heap, variant);
  // On failure the HeapPtr destroys the half-built detector on the way out, and `out` keeps its
  // null.
  if (const FbStatus status = detector ? Configure(*detector, params) : kFbNoMemory) return status;
  const FbStatus success = detector->settings.Has(kFdFlagCreateReturnsOne) ? 1 : 0;
  *out = detector.release();
  return success;
}

// A detector that owns its heap owns it from the call on: a failed creation releases it too.
FbStatus Create(const Variant& variant, FbHeap* heap, const FdParams* params, FdDetector** out) {
  const FbStatus status = Build(variant, heap, params, out);
  // The test is for a negative status because success may be 1 as well as 0. Build has already
  // freed its detector by now, so nothing still uses the heap.
  if (status < 0 && heap && variant.releases_heap) HeapRelease(heap);
  return status;
}

}  // namespace
}  // namespace vxcam::face

FbStatus FdDetectorCreate(FbHeap* heap, const FdParams* params, FdDetector** out) {
  return vxcam::face::Create(vxcam::face::kBeautyVariant, heap, params, out);
}

// Differs from FdDetectorCreate only in the variant.
FbStatus JuxHdr1(FbHeap* heap, const FdParams* params, FdDetector** out) {
  return vxcam::face::Create(vxcam::face::kHdrVariant, heap, params, out);
}

FbStatus JuxHdr2(void* memory, uint32_t size, FbHeap** out) {
  return vxcam::FdPoolHeapCreate(memory, size, out);
}
