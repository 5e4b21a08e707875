// The classifier's table of operations, and its factory.
#include "engines/face/age_gender/age_gender_kit.h"

#include "engines/common/image.h"
#include "engines/face/age_gender/face_records.h"

namespace vxcam::face {
namespace age_gender {
namespace {

// Makes a classifier on the caller's heap and serves it through a table of function pointers.
// Setting parameters fixes how many records there are and whether faces are tracked. A classify
// call first matches faces to records, then cuts out, describes and scores one face after another
// and leaves the verdict in its record. The getters read that record later by the face's index,
// within the bounds that capacity and face_count give.
constexpr uint32_t kInitialCapacity = 20;

// Derives from FaClassifier so that Own can cast the caller's pointer back; a pointer that did not
// come from FaCreate breaks that cast.
struct Classifier : FaClassifier {
  FbHeap* heap = nullptr;
  FaceRecords records;
  uint32_t face_count = 0;
  bool tracking = false;
};

Classifier& Own(FaClassifier* classifier) { return *static_cast<Classifier*>(classifier); }

FbStatus FaDestroy(FaClassifier* classifier) {
  if (!classifier) return kFbBadArgument;
  HeapDeleter{Own(classifier).heap}(&Own(classifier));
  return kFbOk;
}

FbStatus FaSetParams(FaClassifier* classifier, const FaParams* params) {
  if (!classifier || !params) return kFbBadArgument;
  Classifier& self = Own(classifier);
  // Records and count go before the parameters are checked, so a refused call leaves a capacity of
  // 0 and FaClassify gives kFbFailed until a later call allocates records.
  self.records = {};
  self.face_count = 0;
  if (params->size != sizeof(FaParams) ||
      (params->mode != FaMode::kTracking && params->mode != FaMode::kStill))
    return kFbBadArgument;
  self.tracking = params->mode == FaMode::kTracking;
  if (params->max_faces == 0) return kFbOk;
  return self.records.Allocate(self.heap, params->max_faces) ? kFbOk : kFbNoMemory;
}

void ClassifyFace(ConstPlane image, bool tracking, FaFaceInput& face, FaFaceRecord& record) {
  const std::optional<Patch> patch = NormaliseFace(image, face);
  record.classified = patch.has_value();
  // The verdict stays as the record had it, so `classified` is what tells a fresh result from a
  // left-over one.
  if (!patch) return record.history.Rewind();
  const Scores scores = ScoreFace(kTrainedModel, DescribePatch(*patch));
  if (tracking) {
    record.history.Add(scores);
    Decide(record.history.TrimmedMeans(), kTrackedMarginShift, record.verdict);
  } else {
    Decide(scores, 0, record.verdict);
  }
}

FbStatus FaClassify(FaClassifier* classifier, uint32_t /*features*/, FaFaceInput* faces,
                    uint32_t count, const FbImage* image) {
  if (!classifier || !image || !image->planes[0].data || image->planes[0].stride == 0)
    return kFbBadArgument;
  if (image->format != kFbFormatGray) return kFbUnsupported;
  Classifier& self = Own(classifier);
  if (self.records.capacity() == 0) return kFbFailed;
  if (count > self.records.capacity()) {
    // Makes the getters refuse the indexes of the call before.
    self.face_count = 0;
    return kFbBadArgument;
  }
  if (count == 0) {
    self.records.Erase();
    return kFbOk;
  }
  // Checked this late so that a call with no faces may pass a null `faces`.
  if (!faces || !FbImageIsValid(image)) return kFbBadArgument;

  self.face_count = count;
  if (!self.tracking) {
    self.records.StartAfresh({faces, count});
  } else if (!self.records.Follow({faces, count})) {
    return kFbFailed;
  }
  for (uint32_t i = 0; i < count; ++i)
    ClassifyFace(LumaPlane(*image), self.tracking, faces[i], self.records[i]);
  return kFbOk;
}

FbStatus FaUnsupported(FaClassifier*) { return kFbUnsupported; }

// Callers test the status as a truth value, so kFbOk has to be 0.
FbStatus CheckIndex(FaClassifier* classifier, uint32_t index) {
  if (!classifier) return kFbBadArgument;
  if (Own(classifier).records.capacity() == 0) return kFbFailed;
  return index < Own(classifier).face_count ? kFbOk : kFbBadArgument;
}

template <Finding Verdict::*kFinding>
FbStatus GetResult(FaClassifier* classifier, uint32_t index, int32_t* code, int32_t* confidence) {
  if (FbStatus status = CheckIndex(classifier, index)) return status;
  if (!code || !confidence) return kFbBadArgument;
  const Finding finding = Own(classifier).records[index].verdict.*kFinding;
  *code = finding.code;
  *confidence = finding.confidence;
  return kFbOk;
}
constexpr auto FaGetResultA = GetResult<&Verdict::age>;
constexpr auto FaGetResultB = GetResult<&Verdict::gender>;

// Filled by position: the two result getters have the same type, so swapping them would still
// compile and exchange age with gender.
constexpr FaClassifierOps kOps = {FaDestroy,     FaSetParams,  FaClassify,
                                  FaUnsupported, FaGetResultA, FaGetResultB};

const FaInfo* FaGetInfo() {
  // The version number packs 1, 0, 24 (0x18) and 44 (0x2c), the same numbers as the text, so the
  // two change together.
  static constexpr FaInfo kInfo = {
      {sizeof(FaInfo)}, 0x0100182c, 0x40005, "Sep 22 2015 16:51:14", "1-0-24-44"};
  return &kInfo;
}

FbStatus FaCreate(const FaKit*, FbHeap* heap, FaClassifier** out) {
  if (!out) return kFbBadArgument;
  *out = nullptr;
  if (!heap) return kFbFailed;
  HeapPtr<Classifier> classifier = HeapNew<Classifier>(heap);
  // On failure HeapPtr still owns the classifier and frees it; release() hands it over once
  // nothing more can fail.
  if (!classifier || !classifier->records.Allocate(heap, kInitialCapacity)) return kFbNoMemory;
  classifier->ops = &kOps;
  classifier->heap = heap;
  *out = classifier.release();
  return kFbOk;
}

FbStatus FaCreateWithParams(const FaKit*, FbHeap*, const FaParams*, FaClassifier** out) {
  if (out) *out = nullptr;
  return kFbUnsupported;
}

constexpr FaFactory kFactory = {FaGetInfo, FaCreate, FaCreateWithParams};
constexpr FaKit kKit = {&kFactory};

}  // namespace
}  // namespace age_gender

FbStatus FaIsFaceClassified(FaClassifier* classifier, uint32_t index, int32_t* classified) {
  if (FbStatus status = age_gender::CheckIndex(classifier, index)) return status;
  if (!classified) return kFbBadArgument;
  *classified = age_gender::Own(classifier).records[index].classified;
  return kFbOk;
}

const FaKit* FaGetFactory() { return &age_gender::kKit; }

}  // namespace vxcam::face
