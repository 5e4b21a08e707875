/*
 * Takes each face through the stages that the wanted features need, keeping the findings in the
 * face's cache entry and setting a bit in `ready` for each feature whose conditions are met.
 * FbAnalyzeFace first adds the entries, then runs one FaceAnalysis per face; all of them report to
 * one Outcome, whose status is returned. AnalyzeFaces wraps it: it ranks the ids, numbers
 * anonymous faces, asks for every feature and last writes the inner lips into the landmark arrays
 * with the help of the cached analysis.
 */
#include "engines/beauty/analysis/analyze.h"

#include "engines/beauty/analysis/eye_pair.h"
#include "engines/beauty/analysis/face_box.h"
#include "engines/beauty/analysis/inner_lips.h"
#include "engines/beauty/analysis/mouth_contour.h"
#include "engines/beauty/analysis/plausibility.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/points.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr FeatureMask kNeedNothing = MaskOf(kFbSkinSmoothing, kFbSkinTone, kFbRedSpots);
constexpr FeatureMask kNeedEyeSquares = MaskOf(kFbEyeEnhancement, kFbSpotRemoval, kFbEyeliner,
                                               kFbLipLiner, kFbLipSharpening, kFbEyeCrescent);
// Lip colour is listed so that asking for it alone still starts the mouth search; its ready bit
// comes from Stamp, which does not look at the contour.
constexpr FeatureMask kNeedMouthContour = MaskOf(kFbTeethWhitening, kFbLipColor);
constexpr FeatureMask kNeedIrises = MaskOf(kFbEyeEnlarging, kFbEyeRings);

// Each eye square, moved 0.6 eye distances down the face and a quarter outward.
UnderEyeBoxes PlaceCheeks(const FbFace& face) {
  const Bearing eye_line = FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll);
  const auto [cos, sin] = Rotation::Counterclockwise(eye_line.angle);
  // The factors are in 1/1024: 614 is about 0.6 and 256 a quarter. For an upright face with eyes
  // 100 pixels apart the sine is 0, so both squares move about 60 down, the first 25 left and the
  // second 25 right.
  const int down = TimesQ10(eye_line.distance, 614);
  UnderEyeBoxes cheeks = {{face.eyes[0], face.eyes[1]}, face.rect.width, true};
  for (int i = 0; i < 2; ++i) {
    const int outward = TimesQ10(eye_line.distance, i == 0 ? -256 : 256);
    cheeks.boxes[i].x += TimesQ16(down, sin) + TimesQ16(outward, cos);
    cheeks.boxes[i].y += TimesQ16(down, cos) - TimesQ16(outward, sin);
  }
  return cheeks;
}

// The stages of one face in one call.
struct FaceAnalysis {
  void Run() {
    // Only the readiness is rebuilt by each call; the findings and `stamped` stay in the entry.
    entry.ready = 0;
    Grant(kNeedNothing);
    if (wanted & kNeedMouthContour) FindMouth();
    if (wanted & kNeedIrises) FindIrises();
    if (wanted & MaskOf(kFbCheekColor)) FindCheeks();
    Stamp(kFbEyelashes, face.landmark_count != 0);
    Stamp(kFbEyeShadow, true);
    Stamp(kFbLipColor, true);
    if (HasEyes(face)) Grant(kNeedEyeSquares);
  }

  void Grant(FeatureMask features) {
    entry.ready |= features & wanted;
    if (features & wanted) outcome.Add(kFbOk);
  }

  // What every stage that has work to do asks first.
  bool HasUsableEyes() {
    // A face that does not fit the picture is an error, while one without eyes just skips the
    // stage and reports nothing.
    if (FaceFits(face, picture.size)) return HasEyes(face);
    outcome.Add(kFbBadArgument);
    return false;
  }

  void FindMouth() {
    if (!entry.mouth.valid) outcome.Add(FbMouthContour(heap, picture, face, &entry.mouth));
    if (entry.mouth.valid) entry.ready |= MaskOf(kFbTeethWhitening);
  }

  void FindIrises() {
    if (!entry.eye_pair.accepted && HasUsableEyes()) {
      outcome.Add(FindEyePair(heap, picture, face, &entry.eye_pair));
    }
    // The refinement starts from the accepted pair, so without one neither eye feature becomes
    // ready.
    if (!entry.eye_pair.accepted) return;
    entry.ready |= MaskOf(kFbEyeEnlarging);

    const bool refined_before = entry.refined_eyes.done;
    if (!refined_before && HasUsableEyes()) {
      outcome.Add(RefineEyePair(heap, picture, face, entry.eye_pair, &entry.refined_eyes));
    }
    if (refined_before || entry.refined_eyes.reliable) entry.ready |= MaskOf(kFbEyeRings);
  }

  void FindCheeks() {
    if (!entry.under_eye.done && HasUsableEyes()) {
      entry.under_eye = PlaceCheeks(face);
      outcome.Add(kFbOk);
    }
    if (entry.under_eye.done) entry.ready |= MaskOf(kFbCheekColor);
  }

  // A face that once met a make-up feature's conditions stays ready for it.
  void Stamp(FbFeature feature, bool qualifies) {
    const FeatureMask bit = wanted & MaskOf(feature);
    // The bit is tested first, so a feature that is unwanted or already stamped neither checks the
    // face nor reports an error.
    if ((bit & ~entry.stamped) && HasUsableEyes() && qualifies) {
      entry.stamped |= bit;
      outcome.Add(kFbOk);
    }
    entry.ready |= bit & entry.stamped;
  }

  // FbAnalyzeFace fills these by position, so their order matters. `entry` points into the cache,
  // so no entry may be added during a run.
  FbHeap* heap;
  const PreparedImage& picture;
  const FbFace& face;
  FeatureMask wanted;
  FbFaceCache& entry;
  Outcome& outcome;
};

// kFbNoMemory where memory ran short to look for them; otherwise the face has them where its
// landmarks are plausible.
FbStatus AddInnerLips(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                      const FaceCache& cache) {
  // The highest slot must lie inside the array: a highest slot of n needs n + 1 landmarks.
  if (!face.landmarks || face.landmark_count <= std::ranges::max(kInnerLips)) return kFbOk;
  FbFaceWork work = {
      .face = face, .landmarks = LoadLandmarks(face), .analysis = cache.Find(face.id)};
  work.landmarks_plausible = LandmarksArePlausible(face, work.landmarks, picture.size);
  const FbStatus status = FbFacePartGeometry(heap, picture, {&work, 1}, ScaleQ10());
  // Any other failure only leaves the landmarks as they were.
  if (status != kFbOk) return status == kFbNoMemory ? kFbNoMemory : kFbOk;
  // A numbered copy of a face shares its landmark pointer, so this reaches the caller's array too.
  for (const int slot : kInnerLips) face.landmarks[slot] = work.landmarks[slot];
  return kFbOk;
}

void RankIds(Faces faces, uint32_t* ids) {
  const auto merit = [&](uint32_t id) {
    const FbFace& face = *std::ranges::find(faces, int32_t(id), &FbFace::id);
    return std::pair(HasEyes(face), Area(face.rect));
  };
  // An insertion sort, best first: areas 4, 9, 6 become 9, 4 and then 9, 6, 4 where all have eyes.
  // Faces of equal merit may change places.
  for (size_t i = 0; i < faces.size(); ++i) {
    ids[i] = faces[i].id;
    for (size_t j = 0; j < i; ++j) {
      if (merit(ids[i]) > merit(ids[j])) std::swap(ids[i], ids[j]);
    }
  }
}

}  // namespace

FbStatus FbAnalyzeFace(FbHeap* heap, const PreparedImage& picture, Faces faces, FeatureMask wanted,
                       FaceCache& cache) {
  const TraceScope trace(__func__);
  // Adding every entry before the loop keeps the references taken there valid and lets each Find
  // succeed.
  if (!cache.AddMissing(heap, faces)) return kFbNoMemory;
  Outcome outcome;
  for (const FbFace& face : faces) {
    FbFaceCache& entry = *cache.Find(face.id);
    entry.face = FbCopyScaledFace(face, picture.image_to_face());
    entry.face.landmarks = nullptr;  // the entry outlives the caller's array
    FaceAnalysis{heap, picture, face, wanted, entry, outcome}.Run();
  }
  if (wanted & MaskOf(kFbFaceReshaping)) outcome.Add(FbAnalyzeFaceBox(heap, picture, faces, cache));
  return outcome.status();
}

FbStatus AnalyzeFaces(FbHeap* heap, const PreparedImage& picture, Faces faces, FaceCache& cache,
                      uint32_t* ranked_ids) {
  if (ranked_ids) RankIds(faces, ranked_ids);
  HeapArray<FbFace> numbered;
  // Ids are the cache's keys, so faces without them are numbered 1, 2, 3 by position, in a copy
  // that must outlive the span.
  if (AreAnonymous(faces)) {
    numbered = HeapArray<FbFace>::Allocate(heap, faces.size());
    if (!numbered) return kFbNoMemory;
    std::ranges::copy(faces, numbered.begin());
    for (int i = 0; i < numbered.size(); ++i) numbered[i].id = i + 1;
    faces = numbered.span();
  }
  // Without entries the inner lips would only be guessed, and the guess would stay.
  if (!cache.AddMissing(heap, faces)) return kFbNoMemory;
  // An error here does not stop the inner lips; it is returned after them, unless they run out of
  // memory.
  const FbStatus status = FbAnalyzeFace(heap, picture, faces, kAllFeatures, cache);
  for (const FbFace& face : faces) {
    if (AddInnerLips(heap, picture, face, cache) == kFbNoMemory) return kFbNoMemory;
  }
  return status;
}

}  // namespace vxcam::beauty
