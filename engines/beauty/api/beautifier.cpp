/*
 * Serves a table of plain functions with one object that keeps settings and a face cache between
 * calls. The plain functions deal with null handles and odd counts, the methods with the other
 * arguments. Analysis, suggestions and retouch share the cache, which is also what a query for a
 * face's ready features reads by id. A retouch writes its outcome into a result that goes to the
 * caller, while working memory comes from the locked wrapper around the host's heap.
 */
#include "engines/beauty/api/beautifier.h"

#include "engines/beauty/analysis/analyze.h"
#include "engines/beauty/api/pipeline.h"
#include "engines/beauty/api/result.h"
#include "engines/beauty/defaults/default_params.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/tone/tone.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// For the calls that need at least one face, with rectangles in the image's own coordinates.
FbStatus PrepareWithFaces(const FbImage* image, Faces faces, PreparedImage& picture) {
  // The image has to pass its check before its width and height are read for the faces.
  if (faces.empty() || !FbImageIsValid(image) ||
      !FacesAreUsable(faces, {image->width, image->height}))
    return kFbBadArgument;
  return picture.FbPrepareImage(nullptr, image);
}

// A missing array or a negative count is an empty list, which the calls that need faces refuse.
Faces ListOf(const FbFace* faces, int32_t count) {
  // Some callers pass an unsigned count. One above the int32_t range arrives negative, as
  // 0xFFFFFFFF does as -1, and gives an empty list too.
  return faces && count > 0 ? Faces(faces, count) : Faces();
}

Beautifier* Self(FbBeautifier* beautifier) { return static_cast<Beautifier*>(beautifier); }

void FbBeautifierDestroy(FbBeautifier* b) {
  if (!b) return;
  // The pointer is read out first because heap_ dies with the object. The release comes last,
  // since freeing the object still needs the heap.
  FbHeap* heap = Self(b)->host_heap();
  HeapDeleter{heap}(Self(b));
  HeapRelease(heap);
}

FbStatus FbBeautifierProcess(FbBeautifier* b, uint32_t /*mode*/, const FbImage* face_image,
                             const FbImage* image, const FbFace* faces, int32_t count,
                             FbResult** result, FbProgressFn progress, void* user) {
  if (result) *result = nullptr;
  if (!b) return kFbBadArgument;
  // These cases are settled before ListOf would turn them into an empty list, which Process
  // accepts. A negative count gives kFbNothingDone and a missing array kFbBadArgument, both with a
  // fresh result unless memory ran out.
  if (count < 0 || (count > 0 && !faces)) {
    if (result) *result = NewResult(Self(b)->host_heap()).release();
    return count < 0 ? kFbNothingDone : kFbBadArgument;
  }
  return Self(b)->Process(face_image, image, ListOf(faces, count), result, {progress, user});
}

FbStatus FbBeautifierAnalyzeFaces(FbBeautifier* b, const FbImage* image, const FbFace* faces,
                                  uint32_t count, uint32_t* ranked_ids) {
  return b ? Self(b)->AnalyzeFaces(image, ListOf(faces, count), ranked_ids) : kFbBadArgument;
}

FbStatus FbBeautifierSetParams(FbBeautifier* b, const FbParams* params) {
  return b ? Self(b)->SetParams(params) : kFbBadArgument;
}

FbStatus FbBeautifierGetFaceResult(FbBeautifier* b, int32_t id, uint32_t* ready) {
  // Cleared before the handle is checked, so a null handle leaves no stale mask behind.
  if (ready) *ready = 0;
  return b && ready ? Self(b)->GetFaceResult(id, ready) : kFbBadArgument;
}

FbStatus FbBeautifierGetDefaultParams(FbBeautifier* b, const FbImage* image, const FbFace* faces,
                                      int32_t count, FbParams* params) {
  return b ? Self(b)->GetDefaultParams(image, ListOf(faces, count), params) : kFbBadArgument;
}

FbStatus FbBeautifierApplyTone(FbBeautifier* b, const FbImage* image, const FbFace* faces,
                               uint32_t count, const FbToneLevels* levels) {
  return b ? Self(b)->ApplyTone(image, ListOf(faces, count), levels) : kFbBadArgument;
}

FbStatus FbBeautifierComputeTone(FbBeautifier* b, const FbImage* image, const FbFace* faces,
                                 uint32_t count, uint8_t* brightness, uint8_t* color) {
  return b ? Self(b)->ComputeTone(image, ListOf(faces, count), brightness, color) : kFbBadArgument;
}

// The entries have no names, so their order must follow the members of FbBeautifierOps.
constexpr FbBeautifierOps kOps = {FbBeautifierDestroy,       FbBeautifierProcess,
                                  FbBeautifierAnalyzeFaces,  FbBeautifierSetParams,
                                  FbBeautifierGetFaceResult, FbBeautifierGetDefaultParams,
                                  FbBeautifierApplyTone,     FbBeautifierComputeTone};

}  // namespace

Beautifier::Beautifier(FbHeap* heap, const Settings& settings)
    : FbBeautifier{&kOps}, heap_(heap), settings_(settings) {}

FbStatus Beautifier::Process(const FbImage* face_image, const FbImage* image, Faces faces,
                             FbResult** out, Progress progress) {
  // From the host's own heap, because it may outlive this object.
  HeapPtr<FbResult> result = NewResult(host_heap());
  if (!result) return kFbNoMemory;
  // The bands of the call, from the image's preparation to the last stage, run on the same few
  // threads.
  const JobCrew crew;
  PreparedImage picture;
  FbStatus status =
      IdsAreUsable(faces) ? picture.FbPrepareImage(face_image, image) : kFbBadArgument;
  if (status == kFbOk) {
    status = Retouch(picture, faces, *result, progress);
    // The end is reported after a failed or cancelled retouch too. A refusal here turns even a
    // finished retouch into kFbCancelled.
    if (!progress.Report(Progress::kEnd, 0)) status = kFbCancelled;
  }
  // The caller gets the result, and with it the ownership, on failure and cancellation as well.
  // Without `out` it is freed on return.
  if (out) *out = result.release();
  return status;
}

FbStatus Beautifier::Retouch(const PreparedImage& picture, Faces faces, FbResult& result,
                             Progress progress) {
  // The announced work grows with height and faces, and no faces count as one: a height of 1080
  // gives 3340 for three faces and 1180 for none.
  const int work = WrapAdd(WrapMul(picture.size.height, std::max<int>(faces.size(), 1)), 100);
  if (!progress.Report(Progress::kStart, work)) return kFbCancelled;
  // Without faces the pipeline runs only if the settings allow it. Otherwise the two skin features
  // are marked as not done where their level is not zero, and the cache stays untouched.
  if (faces.empty() && !settings_.run_without_faces) {
    for (FbFeature feature : {kFbSkinSmoothing, kFbSkinTone}) {
      if (settings_.level(feature)) result.statuses[feature] = kFbNothingDone;
    }
    return kFbPartlyDone;
  }
  if (FbStatus status =
          FbRunPipeline({&heap_, settings_, picture, {}, faces, progress}, cache_, result))
    return status;
  // The pipeline's own status tells only of a failure that stopped it; what became of the single
  // features is in `result`.
  return OverallStatus(result);
}

FbStatus Beautifier::AnalyzeFaces(const FbImage* image, Faces faces, uint32_t* ranked_ids) {
  PreparedImage picture;
  if (FbStatus status = PrepareWithFaces(image, faces, picture)) return status;
  // The namespace is spelled out because the method hides the free function of the same name.
  return beauty::AnalyzeFaces(&heap_, picture, faces, cache_, ranked_ids);
}

FbStatus Beautifier::GetFaceResult(int id, FeatureMask* ready) const {
  // An unknown id gives kFbBadArgument, yet `ready` is still set: to all enabled features while
  // the cache is empty, to 0 once it holds other faces. The engine's Analyze uses the mask and
  // ignores the status.
  const FbFaceCache* entry = cache_.Find(id);
  *ready = entry ? entry->ready : cache_.empty() ? settings_.enabled() : 0;
  return entry ? kFbOk : kFbBadArgument;
}

FbStatus Beautifier::GetDefaultParams(const FbImage* image, Faces faces, FbParams* params) {
  if (faces.empty() || !params || !FbImageIsWhole(image)) return kFbBadArgument;
  // `params` must have room for one entry per face.
  return SuggestParams(&heap_, settings_, cache_, *image, faces, {params, faces.size()});
}

FbStatus Beautifier::ApplyTone(const FbImage* image, Faces faces, const FbToneLevels* levels) {
  if (faces.empty() || !levels || !FbImageIsValid(image)) return kFbBadArgument;
  // Comes after the argument checks, so bad arguments are reported even with zero levels, and
  // before the costlier preparation. One level above zero is enough to go on.
  if (levels->brightness == 0 && levels->color == 0) return kFbNothingDone;
  PreparedImage picture;
  if (FbStatus status = PrepareWithFaces(image, faces, picture)) return status;
  // Levels above 255 count as 255, so 300 has the same effect as 255.
  return beauty::ApplyTone(&heap_, picture.image, faces, std::min(levels->brightness, 255u),
                           std::min(levels->color, 255u));
}

FbStatus Beautifier::ComputeTone(const FbImage* image, Faces faces, uint8_t* brightness,
                                 uint8_t* color) {
  if (!brightness || !color) return kFbBadArgument;
  PreparedImage picture;
  ToneRating rating;
  if (FbStatus status = PrepareWithFaces(image, faces, picture)) return status;
  // Both outputs are written only after this succeeds, so a failure leaves the caller's values
  // alone.
  if (FbStatus status = RateTone(&heap_, picture.image, faces, &rating)) return status;
  *brightness = rating.brightness;
  *color = rating.color;
  return kFbOk;
}

}  // namespace vxcam::beauty

FbStatus FbBeautifierCreate(FbHeap* heap, const FbParams* params, FbBeautifier** out) {
  using namespace vxcam::beauty;
  if (out) *out = nullptr;
  Settings settings;
  // Settings are unpacked before anything is allocated, so refused parameters leave nothing to
  // free. The caller owns the new object and ends it through the table's destroy entry.
  if (!out || !heap || UnpackParams(params, &settings) != kFbOk) return kFbBadArgument;
  *out = vxcam::HeapNew<Beautifier>(heap, heap, settings).release();
  return *out ? kFbOk : kFbNoMemory;
}
