/*
 * Carries out one retouch: brings the given faces into face space, drops those that are too small,
 * attaches what the analysis knows about the rest and runs the stages whose level is not zero.
 * AcceptFaces must come first, because the later steps read the records it fills and the ids it
 * assigns. AttachAnalysis then links the records to cache entries by id. The records and the cache
 * have to outlive the last stage, since the context refers to both.
 */
#include "engines/beauty/api/pipeline.h"

#include <optional>

#include "engines/beauty/analysis/analyze.h"
#include "engines/beauty/analysis/inner_lips.h"
#include "engines/beauty/analysis/plausibility.h"
#include "engines/beauty/geometry/eye_enlarging.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_reshape.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// Make-up goes on first, where the landmarks still hold; the warps then move it with the face.
constexpr struct {
  // The array's order is the order of execution. Statuses are filed by feature, so moving a row
  // changes the picture but not where its status is found.
  FbFeature feature;
  FbStatus (*run)(const RetouchContext& context);
} kStages[] = {
    {kFbEyeRings, FbEyeRingOverlay},   {kFbEyeShadow, FbEyeShadow},
    {kFbLipColor, FbLipTint},          {kFbLipLiner, FbLipLiner},
    {kFbLipSharpening, FbLipSharpen},  {kFbEyeliner, FbEyeliner},
    {kFbEyelashes, FbEyelashes},       {kFbEyeCrescent, FbEyeCrescent},
    {kFbEyeEnlarging, FbEnlargeEyes},  {kFbTeethWhitening, FbPerFaceLutPass},
    {kFbSpotRemoval, FbSpotStage},     {kFbEyeEnhancement, FbEnhanceEyes},
    {kFbRedSpots, FbRedSpotSoften},    {kFbSkinSmoothing, FbSkinSmooth},
    {kFbSkinTone, FbSkinTone},         {kFbCheekColor, FbCheekColor},
    {kFbFaceReshaping, FbFaceReshape},
};

// Nothing for a face that lies outside the picture.
std::optional<FbFace> InFaceSpace(const FbFace& face, const PreparedImage& picture) {
  // The check uses the space the face arrives in, before any scaling: the picture's own size, or
  // the face image's size when one was given.
  if (!FaceFits(face, picture.faces_in_image_space ? picture.size : picture.face_size))
    return std::nullopt;
  return picture.faces_in_image_space ? ScaledInto(face, picture.image_to_face(), picture.face_size)
                                      : face;
}

// The short side needs a sixteenth of the picture's longer side, and the long side a fifth unless
// small faces are kept. With a picture side of 800 that is 50 and 160, so a face of 60 by 150
// passes only with keep_small_faces.
bool IsLargeEnough(FbRect face, const RetouchContext& context) {
  const int picture_side = context.picture.face_size.longer_side();
  return !IsEmpty(face) && std::min(face.width, face.height) >= picture_side / 16 &&
         (context.settings.keep_small_faces ||
          5 * std::max(face.width, face.height) >= picture_side);
}

void FillRecord(const FbFace& face, const PreparedImage& picture, FbFaceWork& record) {
  record.face = face;
  const auto too_small = [](FbRect eye) { return !IsEmpty(eye) && !IsUsableEyeSquare(eye); };
  // One eye square that is too small empties both, so HasEyes turns false for the face. A square
  // that was empty from the start does not trigger this.
  if (std::ranges::any_of(face.eyes, too_small)) std::ranges::fill(record.face.eyes, FbRect{});
  record.work_rect = picture.face_to_work()(face.rect);
  record.landmarks = LoadLandmarks(face);
  // The face now points at the record's own landmarks instead of the caller's array, and its count
  // is the full number of slots however many points were given.
  record.face.landmarks = record.landmarks.data();
  record.face.landmark_count = kFbLandmarkSlots;
}

FbStatus AcceptFaces(std::span<FbFaceWork> records, RetouchContext& context) {
  const bool anonymous = AreAnonymous(context.given_faces);
  size_t accepted = 0;
  for (size_t i = 0; i < context.given_faces.size(); ++i) {
    std::optional<FbFace> face = InFaceSpace(context.given_faces[i], context.picture);
    // One face outside the picture rejects the whole call, even when others were accepted before
    // it.
    if (!face) return kFbBadArgument;
    // The id follows the place in the given list, not the number accepted: if the first face is
    // too small, the second still gets 2. This keeps ids in step with a cache filed the same way.
    if (anonymous) face->id = int(i) + 1;
    if (IsLargeEnough(face->rect, context)) FillRecord(*face, context.picture, records[accepted++]);
  }
  context.faces = records.first(accepted);
  // An empty list is not a failure, so the stages then run without faces. A list whose faces were
  // all too small ends the call before the analysis.
  return accepted == 0 && !context.given_faces.empty() ? kFbNothingDone : kFbOk;
}

// What the analysis cannot find, the stages do without; only a lack of memory ends the call.
FbStatus AnalyzeAccepted(const RetouchContext& context, FaceCache& cache) {
  const auto in_image = HeapArray<FbFace>::Allocate(context.heap, context.faces.size());
  if (!in_image) return kFbNoMemory;
  // The records hold faces in face space, so they are converted before the analysis gets them.
  std::ranges::transform(context.faces, in_image.begin(), [&](const FbFaceWork& record) {
    return InImageSpace(record.face, context.picture);
  });
  const FbStatus status = FbAnalyzeFace(context.heap, context.picture, in_image.span(),
                                        context.settings.enabled(), cache);
  return status == kFbNoMemory ? kFbNoMemory : kFbOk;
}

// The stages do without inner lips that are not found, but not without those that could not be
// looked for.
FbStatus AttachAnalysis(RetouchContext& context, const FaceCache& cache) {
  context.analyses = cache.entries();
  const ScaleQ10 to_image = context.picture.face_to_image();
  for (FbFaceWork& record : context.faces) {
    // Null when the cache has no entry for this id. The pointer leads into the cache's array,
    // which must not grow or be cleared while the records are in use.
    record.analysis = cache.Find(record.face.id);
    record.landmarks_plausible = LandmarksArePlausible(FbCopyScaledFace(record.face, to_image),
                                                       record.landmarks, context.picture.size);
  }
  const FbStatus status =
      FbFacePartGeometry(context.heap, context.picture, context.faces, to_image);
  return status == kFbNoMemory ? kFbNoMemory : kFbOk;
}

}  // namespace

// The context is taken by value, so filling in its faces and analyses leaves the caller's copy as
// it was.
FbStatus FbRunPipeline(RetouchContext context, const FaceCache& cache, FbResult& result) {
  const TraceScope trace(__func__);
  const auto records = HeapArray<FbFaceWork>::Allocate(context.heap, context.given_faces.size());
  if (!records) return kFbNoMemory;
  if (FbStatus status = AcceptFaces(records.span(), context)) return status;

  // Declared out here rather than in the block below because the records keep pointers to its
  // entries until the stages are done.
  FaceCache own_cache;
  if (cache.empty()) {
    if (FbStatus status = AnalyzeAccepted(context, own_cache)) return status;
  }
  if (FbStatus status = AttachAnalysis(context, cache.empty() ? own_cache : cache)) return status;
  for (const auto& [feature, run] : kStages) {
    // A level of zero skips the stage and leaves its status untouched. A stage that fails does not
    // stop those after it.
    if (context.settings.level(feature)) result.statuses[feature] = run(context);
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
