// The landmark detector's table of operations, and its factory.
#include "engines/face/landmarks/landmark_kit.h"

#include <cstdlib>

#include "engines/common/image.h"
#include "engines/face/landmarks/face_list.h"
#include "engines/face/landmarks/fitter.h"

namespace vxcam::face::landmarks {
namespace {

constexpr int kMaxFaceSide = 4096;
constexpr int kMaxEyeOffset = 2048;
constexpr int kMaxAge = 29;

constexpr GT_FMT kFormats[] = {kFbFormatGray,
                               kFbFormatYuv420,
                               kFbFormatYuv422,
                               kFbFormatNv12,
                               kFbFormatNv21,
                               kFbFormatYuv444,
                               0};

struct Detector : FfdDetector {
  FbHeap* heap = nullptr;
  FitOptions options;
  FfdFaceList current;
  FfdFaceList history;  // newest first
  bool aging_pending = false;
};

Detector& Own(FfdDetector* detector) { return *static_cast<Detector*>(detector); }
const Detector& Own(const FfdDetector* detector) { return *static_cast<const Detector*>(detector); }

bool IsInRange(const FfdFaceInput& face) {
  const auto& [left, right] = face.eyes;
  const int64_t eye_offset =
      std::max(std::abs(int64_t{left.x} - right.x), std::abs(int64_t{left.y} - right.y));
  return (!HasEyes(face) || eye_offset <= kMaxEyeOffset) && face.rect.width <= kMaxFaceSide &&
         face.rect.height <= kMaxFaceSide;
}

void Describe(FfdFace& face, const FfdFaceInput& input) {
  face.age = 0;
  face.description = input;
  if (input.roll < -179 || input.roll > 180) face.description.roll = 0;
  if (!HasEyes(input)) return;
  face.mode_weights[0] = YawWeight(input);
  face.mode_weights[1] = input.mode_weights[1];
}

void PublishResults(FfdFace& face) {
  for (int i = 0; i < kLandmarkCount; ++i) {
    const Point pixel = WholePixels(face.cache.shape[i]);
    face.points[i] = {pixel.x, pixel.y};
  }
  face.roll = RollInDegrees(face.cache.angle);
  face.value1 = face.cache.value1;
  face.value2 = face.cache.value2;
}

FbStatus ResultStatus(const FfdFace& face) {
  return face.state == FaceState::kOnlyPlaced ? kFfdNotFitted : kFbOk;
}

void FfdDestroy(FfdDetector* detector) {
  if (detector) HeapDeleter{Own(detector).heap}(&Own(detector));
}

void FfdAgeFaces(FfdDetector* detector) {
  if (!detector) return;
  Detector& self = Own(detector);
  self.aging_pending = false;
  if (!self.current.first()) return;
  self.history.Prepend(self.current);
  for (FfdFace* face = self.history.first(); face; face = face->next.get()) ++face->age;
  while (self.history.Take([](const FfdFace& face) { return face.age > kMaxAge; })) continue;
}

FbStatus FfdAddFace(FfdDetector* detector, const FfdFaceInput* input) {
  if (!detector || !input) return kFbBadArgument;
  Detector& self = Own(detector);
  if (self.aging_pending) FfdAgeFaces(detector);
  if (input->size != sizeof(FfdFaceInput)) return kFbBadStructSize;
  if (!IsInRange(*input)) return kFfdFaceOutOfRange;

  // Without tracking any old record will do: every fit starts afresh.
  HeapPtr<FfdFace> face = self.history.Take([&](const FfdFace& old) {
    return !self.options.tracking || old.description.id == input->id;
  });
  if (!face) face = HeapNew<FfdFace>(self.heap);
  if (!face) return kFbNoMemory;
  Describe(*face, *input);
  self.current.Append(std::move(face));
  return kFbOk;
}

int FfdFaceCount(const FfdDetector* detector) {
  return detector ? Own(detector).current.Count() : 0;
}

const FfdFaceInput* FfdGetFace(const FfdDetector* detector, int index) {
  const FfdFace* face = detector && index >= 0 ? Own(detector).current.At(index) : nullptr;
  return face ? &face->description : nullptr;
}

int FfdFindFace(const FfdDetector* detector, int32_t id) {
  if (!detector) return kFbBadArgument;
  int index = 0;
  for (FfdFace* face = Own(detector).current.first(); face; face = face->next.get(), ++index) {
    if (face->description.id == id) return index;
  }
  return -1;
}

FbStatus FfdProcess(FfdDetector* detector, const FbImage* image) {
  if (!detector || !image) return kFbBadArgument;
  if (image->format == 0 || std::ranges::count(kFormats, image->format) == 0)
    return kFfdUnsupportedFormat;
  Detector& self = Own(detector);
  if (!self.current.first()) return kFbOk;
  const FbImage gray = GrayImage(LumaPlane(*image));
  if (!FbImageIsValid(&gray)) return kFbBadArgument;

  const Fitter fitter(self.heap, kTrainedModel, self.options, LumaPlane(gray));
  FbStatus status = kFbOk;
  for (FfdFace* face = self.current.first(); face; face = face->next.get()) {
    if (status == kFbOk) status = fitter.Fit(*face);
    PublishResults(*face);
  }
  self.aging_pending = true;
  return status;
}

FbStatus FfdGetLandmarks(const FfdDetector* detector, int index, const FbPoint** points,
                         int32_t* count) {
  if (!detector || index < 0 || !points) return kFbBadArgument;
  const FfdFace* face = Own(detector).current.At(index);
  *points = face ? face->points : nullptr;
  if (count) *count = face ? kLandmarkCount : 0;
  return face ? ResultStatus(*face) : kFfdNoSuchFace;
}

FbStatus FfdGetFaceValues(const FfdDetector* detector, int index, int32_t* roll, int32_t* value1,
                          int32_t* value2) {
  if (!detector || index < 0) return kFbBadArgument;
  const FfdFace* face = Own(detector).current.At(index);
  if (!face) return kFfdNoSuchFace;
  if (roll) *roll = face->roll;
  if (value1) *value1 = face->value1;
  if (value2) *value2 = face->value2;
  return ResultStatus(*face);
}

void FfdClearCaches(FfdDetector* detector) {
  if (!detector || !Own(detector).options.tracking) return;
  for (const FfdFaceList* list : {&Own(detector).current, &Own(detector).history}) {
    for (FfdFace* face = list->first(); face; face = face->next.get()) face->cache = {};
  }
}

constexpr FfdDetectorOps kOps = {FfdDestroy,  FfdAddFace,    FfdFaceCount,    FfdGetFace,
                                 FfdFindFace, FfdProcess,    FfdGetLandmarks, FfdGetFaceValues,
                                 FfdAgeFaces, FfdClearCaches};

FbStatus FfdCreate(FbHeap* heap, const FfdParams* params, FfdDetector** out) {
  if (!params || !out) return kFbBadArgument;
  if (params->size != sizeof(FfdParams)) return kFbBadStructSize;
  *out = nullptr;
  if (!heap) return kFbFailed;
  HeapPtr<Detector> detector = HeapNew<Detector>(heap);
  if (!detector) return kFbNoMemory;
  detector->ops = &kOps;
  detector->heap = heap;
  if (params->levels >= 1 && params->levels < kLevelCount)
    detector->options.levels = params->levels;
  detector->options.trust_eyes = params->flags & kFfdTrustEyes;
  detector->options.tracking = params->flags & kFfdTracking;
  *out = detector.release();
  return kFbOk;
}

const FfdInfo* FfdGetInfo() {
  static constexpr FfdInfo kInfo = [] {
    FfdInfo info = {};
    info.size = sizeof(FfdInfo);
    info.major = 2, info.minor = 1, info.revision = 14, info.build = 1;
    info.interface_version = 0x1000b;
    info.build_date = "Sep 22 2015 16:51:09";
    info.description = "vxcam face landmarks, ARM, 2-1-14-1";
    info.formats = kFormats;
    return info;
  }();
  return &kInfo;
}

constexpr FfdFactory kFactory = {FfdGetInfo, nullptr, FfdCreate};

}  // namespace
}  // namespace vxcam::face::landmarks

const vxcam::face::FfdFactory* vxcam::face::FfdGetFactory() { return &landmarks::kFactory; }
