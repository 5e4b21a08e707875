// The object behind SfbEngineOps: a beautifier, with the face kits in front of it.
#include "engines/beauty/api/beautifier.h"
#include "engines/beauty/api/detect_faces.h"
#include "engines/beauty/api/face_kits.h"
#include "engines/beauty/api/face_params.h"
#include "engines/beauty/api/sfb_face.h"
#include "engines/beauty/context/settings.h"
#include "engines/beauty/image/jobs.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kLeastSide = 64;
constexpr uint32_t kMaxFaces = 100;

// Derives from the public handle type, so each entry of the table can cast its handle back. The
// beautifier's cache and `rotation` last from call to call; run_without_faces lets a retouch with
// an empty list reach the pipeline.
struct Engine : SfbEngine {
  Engine(const SfbEngineOps* table, FbHeap* host_heap)
      : SfbEngine{table},
        heap(host_heap),
        beautifier(host_heap, {.run_without_faces = true, .keep_small_faces = true}) {}

  FbHeap* const heap;
  Beautifier beautifier;
  int rotation = 0;
};

// The engine, if the call has one and an image to work on.
Engine* Checked(SfbEngine* engine, const FbImage* image) {
  // The image is tested before its sides are read. A null engine passes through the cast as null,
  // so callers need to test only the returned pointer.
  const bool usable =
      FbImageIsValid(image) && image->width >= kLeastSide && image->height >= kLeastSide;
  return usable ? static_cast<Engine*>(engine) : nullptr;
}

// Runs `call` on the faces in the beautifier's form.
template <typename Call>
FbStatus WithFbFaces(Engine& engine, const FbImage& image, std::span<const SfbFace> faces,
                     Call call) {
  // The converted faces live only for the duration of `call`, and changes to them do not reach the
  // caller's faces. Whatever must get back is written to the SfbFace entries, as Analyze does.
  const auto converted = HeapArray<FbFace>::Allocate(engine.heap, faces.size());
  if (!converted) return kFbNoMemory;
  std::ranges::transform(faces, converted.begin(), [&](const SfbFace& face) {
    return SfbFaceToFbFace(face, {image.width, image.height});
  });
  return call(Faces(converted.span()));
}

FbStatus Retouch(Engine& engine, const FbImage* image, Faces faces, const SfbFaceParams& record) {
  const FbParams params = ToFbParams(record);
  // The settings stay in the beautifier, so each retouch has to set its own before it processes.
  if (FbStatus status = engine.beautifier.SetParams(&params)) return status;
  return engine.beautifier.Process(nullptr, image, faces, nullptr, {});
}

FbStatus RetouchEachFace(Engine& engine, const FbImage* image, Faces faces,
                         std::span<const SfbFaceParams> records) {
  // Skin beyond the faces is toned once, by the largest face, and not again for each of the others.
  const bool tones_all_skin =
      std::ranges::count(records, kToneOfAllSkin, &SfbFaceParams::skin_tone_area_mode);
  const auto largest =
      std::ranges::max_element(faces, {}, [](const FbFace& face) { return Area(face.rect); });
  const bool anonymous = AreAnonymous(faces);
  FbStatus overall = kFbOk;
  for (size_t i = 0; i < faces.size(); ++i) {
    SfbFaceParams record = records[i];
    if (tones_all_skin)
      record.skin_tone_area_mode = &faces[i] == &*largest ? kToneOfAllSkin : kToneOfFaces;
    // Alone in its call, an anonymous face would be given the first face's analysis.
    FbFace face = faces[i];
    // Numbers run from 1 by position, the same way Analyze counts anonymous faces when it asks for
    // their results.
    if (anonymous) face.id = int(i) + 1;
    const FbStatus status = Retouch(engine, image, {&face, 1}, record);
    if (status == kFbNothingDone || status == kFbPartlyDone) {
      // One face that is not fully done makes the whole call kFbPartlyDone, and later successes do
      // not change that back.
      overall = kFbPartlyDone;
    } else if (status != kFbOk) {
      // A real failure ends the loop; the faces before this one have already been processed.
      return status;
    }
  }
  return overall;
}

// Tells each face which features it is ready for, and adds its inner lips.
FbStatus Analyze(Engine& engine, const FbImage* image, std::span<SfbFace> faces) {
  return WithFbFaces(engine, *image, faces, [&](Faces list) -> FbStatus {
    const FbStatus status = engine.beautifier.AnalyzeFaces(image, list, nullptr);
    // kFbNothingDone goes on, because the faces still need their masks and inner lips.
    if (status != kFbOk && status != kFbNothingDone) return status;
    const bool anonymous = AreAnonymous(list);
    for (int position = 1; SfbFace & face : faces) {
      // The status is ignored on purpose of the mask: GetFaceResult sets it for unknown ids too.
      // `position` moves only for anonymous faces; the others are found by their own id.
      engine.beautifier.GetFaceResult(anonymous ? position++ : face.id, &face.ready_features);
      if (face.landmark_count == kFbLandmarkSlots) PublishRawLandmarks(face);
    }
    return kFbOk;
  });
}

void SfbEngineDestroy(SfbEngine* engine) {
  if (!engine) return;
  FbHeap* heap = static_cast<Engine*>(engine)->heap;
  HeapDeleter{heap}(static_cast<Engine*>(engine));
  HeapRelease(heap);
}

void SfbEngineFreeFaces(SfbEngine* engine, SfbFace* faces, int32_t count) {
  if (!engine || !faces) return;
  FbHeap* heap = static_cast<Engine*>(engine)->heap;
  // Each face's landmarks go before the array that points to them, so `count` must be the number
  // of faces in the array.
  for (int i = 0; i < count; ++i) FreeLandmarks(heap, faces[i]);
  HeapFree(heap, faces);
}

FbStatus SfbEngineDetectFaces(SfbEngine* handle, const FbImage* image, SfbFace** faces,
                              int32_t* count) {
  const TraceScope trace(__func__);
  Engine* engine = Checked(handle, image);
  if (!engine || !faces || !count) return kFbBadArgument;
  // New faces are numbered from 1 again and would match the old picture's cache entries. The cache
  // is cleared even if the detection then fails.
  engine->beautifier.ForgetFaces();
  HeapArray<SfbFace> found;
  // The detector's threads, and the downscale's before it.
  const JobCrew crew;
  // On any status but kFbOk, kFbNothingDone included, the caller's pointer and count are not
  // written. On success the array belongs to the caller, who gives it back through
  // SfbEngineFreeFaces.
  if (FbStatus status = DetectFaces(engine->heap, *image, engine->rotation, &found)) return status;
  *count = found.size();
  *faces = found.size() ? found.Release() : nullptr;
  return kFbOk;
}

FbStatus SfbEngineApplyTone(SfbEngine* handle, const FbImage* image, const SfbFace* faces,
                            int32_t count, const uint32_t levels[2]) {
  Engine* engine = Checked(handle, image);
  if (!engine || !faces || count < 0 || !levels) return kFbBadArgument;
  const FbToneLevels block = {sizeof(FbToneLevels), levels[0], levels[1]};
  return WithFbFaces(*engine, *image, {faces, size_t(count)},
                     [&](Faces list) { return engine->beautifier.ApplyTone(image, list, &block); });
}

FbStatus SfbEngineDetectLandmarks(SfbEngine* handle, const FbImage* image, SfbFace* first,
                                  int32_t count) {
  Engine* engine = Checked(handle, image);
  if (!engine || !first || count < 1 || uint32_t(count) > kMaxFaces) return kFbBadArgument;
  const std::span faces(first, count);
  // The stages build on the same face entries in this order: landmarks, classification, analysis.
  // A failure stops the rest, but what earlier stages wrote into the faces stays.
  if (FbStatus status = FitLandmarks(engine->heap, *image, faces)) return status;
  if (FbStatus status = ClassifyFaces(engine->heap, *image, faces)) return status;
  return Analyze(*engine, image, faces);
}

FbStatus SfbEngineGetDefaultParams(SfbEngine* handle, const FbImage* image, SfbFace* faces,
                                   int32_t count, SfbFaceParams* records) {
  const TraceScope trace(__func__);
  Engine* engine = Checked(handle, image);
  if (!engine || !faces || count < 0 || !records) return kFbBadArgument;
  if (count == 0) return kFbOk;
  const auto params = HeapArray<FbParams>::Allocate(engine->heap, count);
  if (!params) return kFbNoMemory;
  // This changes the caller's faces and has to come before WithFbFaces, which copies them; later
  // changes would not reach the suggestions.
  std::for_each_n(faces, count, ApplyRawLandmarks);
  if (FbStatus status = ClassifyUnfittedFaces(engine->heap, *image, {faces, size_t(count)}))
    return status;
  const FbStatus status = WithFbFaces(*engine, *image, {faces, size_t(count)}, [&](Faces list) {
    return engine->beautifier.GetDefaultParams(image, list, params.data());
  });
  // `records` needs room for `count` entries and is written only on success.
  if (status == kFbOk) std::ranges::transform(params, records, ToSfbFaceParams);
  return status;
}

FbStatus SfbEngineProcess(SfbEngine* handle, const FbImage* image, SfbFace* faces, uint32_t count,
                          const SfbFaceParams* records, uint32_t per_face) {
  const TraceScope trace(__func__);
  Engine* engine = Checked(handle, image);
  if (!engine || count > kMaxFaces || (count > 0 && !faces)) return kFbBadArgument;
  // Per face, an empty list means no work, so missing records do not matter. Otherwise an empty
  // list still means one retouch of the picture, which needs records[0].
  if (count == 0 && per_face) return kFbOk;
  if (!records) return kFbBadArgument;
  std::for_each_n(faces, count, ApplyRawLandmarks);
  // One crew for every face's retouch.
  const JobCrew crew;
  return WithFbFaces(*engine, *image, {faces, count}, [&](Faces list) {
    // Per face, `records` holds one entry for each face; otherwise only the first entry is read,
    // for all faces together.
    return per_face ? RetouchEachFace(*engine, image, list, {records, count})
                    : Retouch(*engine, image, list, records[0]);
  });
}

FbStatus SfbEngineSetRotation(SfbEngine* engine, int32_t angle) {
  // Each whole angle has one form: -180 is refused because 180 is the same turn. The value takes
  // effect at the next detection.
  if (!engine || angle < -179 || angle > 180) return kFbBadArgument;
  static_cast<Engine*>(engine)->rotation = angle;
  return kFbOk;
}

FbStatus SfbEngineComputeTone(SfbEngine* handle, const FbImage* image, const SfbFace* faces,
                              int32_t count, uint32_t* brightness, uint32_t* color) {
  Engine* engine = Checked(handle, image);
  if (!engine || !faces || count < 0 || !brightness || !color) return kFbBadArgument;
  return WithFbFaces(*engine, *image, {faces, size_t(count)}, [&](Faces list) {
    // The beautifier writes bytes and the caller expects 32-bit values, so the levels pass through
    // here and are widened only on success.
    uint8_t levels[2];
    if (FbStatus status = engine->beautifier.ComputeTone(image, list, &levels[0], &levels[1]))
      return status;
    *brightness = levels[0];
    *color = levels[1];
    // The type is spelled out so that both returns of the lambda deduce to FbStatus.
    return FbStatus{kFbOk};
  });
}

// As the entries are unnamed, their order must be that of SfbEngineOps.
constexpr SfbEngineOps kOps = {
    SfbEngineDestroy,   SfbEngineFreeFaces,       SfbEngineDetectFaces,
    SfbEngineApplyTone, SfbEngineDetectLandmarks, SfbEngineGetDefaultParams,
    SfbEngineProcess,   SfbEngineSetRotation,     SfbEngineComputeTone};

}  // namespace
}  // namespace vxcam::beauty

// No parameters are taken: the beautifier starts with the constructor's settings, and each retouch
// sets its own. The caller owns the engine and ends it through the table.
FbStatus SfbEngineCreate2(FbHeap* heap, SfbEngine** out) {
  if (out) *out = nullptr;
  if (!out || !heap) return kFbBadArgument;
  *out = vxcam::HeapNew<vxcam::beauty::Engine>(heap, &vxcam::beauty::kOps, heap).release();
  return *out ? kFbOk : kFbNoMemory;
}

FbStatus SfbEngineCreate(SfbEngine** out) { return SfbEngineCreate2(vxcam::FbDefaultHeap(), out); }

// Gives the same answer for any arguments and leaves the output pointer unwritten, so callers must
// go by the status.
FbStatus FbHeapCreate(void*, uint32_t, FbHeap**) { return kFbUnsupported; }

const char FbVersion[] = "Still Face Beautification Engine Library v.2.1.1.0";
