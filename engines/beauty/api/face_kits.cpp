/*
 * Shrinks a still image to its luma, describes the faces to a kit at that smaller scale and writes
 * the answers into the face records. FitLandmarks gives the faces arrays first and lets
 * FillLandmarks fill them with points scaled back up to the image. Both classifying calls go
 * through Classify, which stores an age and a gender code in the same arrays, at the place CodesOf
 * picks. A kit's answers are read by the order in which the faces were handed over, so the loop
 * that reads must skip the same faces as the loop that fed.
 */
#include "engines/beauty/api/face_kits.h"

#include "engines/beauty/api/kit_ptr.h"
#include "engines/beauty/api/sfb_face.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/face/age_gender/age_gender_kit.h"
#include "engines/face/landmarks/landmark_kit.h"

namespace vxcam::beauty {
namespace {

constexpr int kLandmarkSide = 1280;
constexpr int kClassifierSide = 640;

// Classify stores the classifier's codes in the face record as they come, with no table between,
// so the two sets of constants have to agree.
static_assert(face::kFaInfant == kFbAgeInfant && face::kFaChild == kFbAgeChild &&
              face::kFaAdult == kFbAgeAdult && face::kFaMale == kFbGenderMale &&
              face::kFaFemale == kFbGenderFemale);

// The luma of an image at a limited size, and the way between the two's coordinates.
class GrayCopy {
 public:
  // Has to succeed before the other methods are used: until then there is no gray image and both
  // factors are 0, which would send all points to the origin.
  [[nodiscard]] FbStatus Make(FbHeap* heap, const FbImage& image, int limit) {
    OwnedImage reduced;
    if (FbStatus status = FbDownscaleToMax(heap, image, limit, &reduced)) return status;
    if (FbStatus status = gray_.Allocate(heap, reduced->width, reduced->height, kFbFormatGray))
      return status;
    const int side = std::max(gray_->width, gray_->height);
    const int image_side = std::max(image.width, image.height);
    // The factors come from the sizes that resulted rather than from the limit. A longer side of
    // 2560 brought down to 1280 gives 512 and 2048 in Q10, so x = 1000 becomes 500 and returns as
    // 1000.
    reduction_q10_ = RatioQ10(side, image_side);
    enlargement_q10_ = RatioQ10(image_side, side);
    return FbExtractPlane(*reduced, Component::kY, LumaPlane(*gray_));
  }

  const FbImage* image() const { return &*gray_; }
  FbPoint Reduced(FbPoint point) const { return Scaled(point, reduction_q10_); }
  FbRect Reduced(FbRect rect) const { return FbRectScale(rect, reduction_q10_, reduction_q10_); }
  FbPoint Enlarged(FbPoint point) const { return Scaled(point, enlargement_q10_); }

 private:
  // The 64-bit factor widens the product before the shift; a large coordinate times the factor
  // could overflow an int.
  static FbPoint Scaled(FbPoint p, int64_t factor_q10) {
    return {ToCoordinate(RoundShift(p.x * factor_q10, 10)),
            ToCoordinate(RoundShift(p.y * factor_q10, 10))};
  }

  OwnedImage gray_;
  int reduction_q10_ = 0;
  int enlargement_q10_ = 0;
};

// Eyes that coincide give neither a distance nor a direction to place a shape by. The answer must
// stay the same from FitLandmarks through both loops of FillLandmarks, since it decides which
// faces own arrays and which index they have in the detector.
bool CanBeFitted(const SfbFace& face, const FbImage& image) {
  const FbRect bounds = {0, 0, image.width, image.height};
  return face.eyes[0] != face.eyes[1] && Contains(bounds, face.eyes[0]) &&
         Contains(bounds, face.eyes[1]);
}

face::FfdFaceInput LandmarkInput(const SfbFace& face, const GrayCopy& copy) {
  return {.rect = copy.Reduced(face.rect),
          .eyes = {copy.Reduced(face.eyes[0]), copy.Reduced(face.eyes[1])},
          .id = face.id,
          .mouth = copy.Reduced(face.mouth),
          .mode_weights = {face.yaw, 0}};
}

// Expects the faces that pass CanBeFitted to have their arrays already. The other faces are left
// alone.
FbStatus FillLandmarks(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces) {
  GrayCopy copy;
  if (FbStatus status = copy.Make(heap, image, kLandmarkSide)) return status;
  const face::FfdParams params;
  face::FfdDetector* detector;
  if (FbStatus status = face::FfdGetFactory()->create_with_params(heap, &params, &detector))
    return status;
  // Destroys the detector on each return below. Being declared after the gray copy, it goes first,
  // so the image outlives the detector that was given it.
  const KitPtr<face::FfdDetector> owner(detector);

  for (const SfbFace& face : faces) {
    if (!CanBeFitted(face, image)) continue;
    const face::FfdFaceInput input = LandmarkInput(face, copy);
    if (FbStatus status = detector->ops->add_face(detector, &input)) return status;
  }
  if (FbStatus status = detector->ops->process(detector, copy.image())) return status;
  // The index counts faces handed to the detector, not places in the list: if the second of three
  // was skipped, the third is read at index 1.
  for (int index = 0; SfbFace & face : faces) {
    if (!CanBeFitted(face, image)) continue;
    const FbPoint* points;
    int32_t count;
    // A mean shape that was only placed is still the best guess.
    const FbStatus status = detector->ops->get_landmarks(detector, index++, &points, &count);
    if (status != kFbOk && status != face::kFfdNotFitted) return status;
    std::transform(points, points + count, face.landmarks,
                   [&](FbPoint point) { return copy.Enlarged(point); });
    // Must follow the transform, because it copies the eye and lip points out of the array just
    // written.
    PublishRawLandmarks(face);
  }
  return kFbOk;
}

// The filter runs over the faces three times, to count, to feed and to read back. It must pick the
// same ones each time, so it may not depend on the codes written in the last loop.
template <typename Filter>
FbStatus Classify(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces, Filter is_wanted) {
  const uint32_t count = std::ranges::count_if(faces, is_wanted);
  // Leaves before the image is reduced or a classifier is made, so a call with no wanted face
  // costs next to nothing.
  if (count == 0) return kFbOk;
  GrayCopy copy;
  if (FbStatus status = copy.Make(heap, image, kClassifierSide)) return status;
  const auto inputs = HeapArray<face::FaFaceInput>::Allocate(heap, count);
  if (!inputs) return kFbNoMemory;
  for (int index = 0; const SfbFace& face : faces) {
    if (!is_wanted(face)) continue;
    inputs[index++] = {.rect = copy.Reduced(face.rect),
                       .eyes = {copy.Reduced(face.eyes[0]), copy.Reduced(face.eyes[1])},
                       .id = face.id};
  }

  const face::FaKit* kit = face::FaGetFactory();
  face::FaClassifier* classifier;
  if (FbStatus status = kit->factory->create(kit, heap, &classifier)) return status;
  const KitPtr<face::FaClassifier> owner(classifier);
  const face::FaClassifierOps& ops = *classifier->ops;
  const face::FaParams params = {.max_faces = count};
  if (FbStatus status = ops.set_params(classifier, &params)) return status;
  if (FbStatus status =
          ops.classify(classifier, face::kFaAgeAndGender, inputs.data(), count, copy.image()))
    return status;
  for (int index = 0; SfbFace & face : faces) {
    if (!is_wanted(face)) continue;
    FbPoint& codes = CodesOf(face);
    int32_t confidence;
    ops.get_age(classifier, index, &codes.x, &confidence);
    // The index moves on with the second call, so that age and gender are read for the same face.
    // The confidence is not kept.
    ops.get_gender(classifier, index++, &codes.y, &confidence);
  }
  return kFbOk;
}

}  // namespace

FbStatus FitLandmarks(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces) {
  // Frees the arrays of the affected faces, including any they had before the call, and passes the
  // status through.
  const auto fail = [heap](FbStatus status, std::span<SfbFace> affected) {
    for (SfbFace& face : affected) FreeLandmarks(heap, face);
    return status;
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!CanBeFitted(faces[i], image)) continue;
    // Includes the face that failed, as it may have got one of its two arrays: a failure at i = 2
    // cleans up faces 0, 1 and 2.
    if (!AllocateLandmarks(heap, faces[i])) return fail(kFbNoMemory, faces.first(i + 1));
    // Not the number of fitted points: the codes would land among those that the engine derives.
    faces[i].landmark_count = kFbLandmarkSlots;
  }
  const FbStatus status = FillLandmarks(heap, image, faces);
  return status == kFbOk ? status : fail(status, faces);
}

FbStatus ClassifyFaces(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces) {
  return Classify(heap, image, faces,
                  [](const SfbFace& face) { return face.landmarks != nullptr; });
}

FbStatus ClassifyUnfittedFaces(FbHeap* heap, const FbImage& image, std::span<SfbFace> faces) {
  for (SfbFace& face : faces) {
    // The count stays 0 here, unlike in FitLandmarks. That marks the face as unfitted for the
    // filter below and puts its codes into element 0 of the array.
    if (face.landmark_count == 0 && !AllocateLandmarks(heap, face)) return kFbNoMemory;
  }
  const FbStatus status = Classify(heap, image, faces, [](const SfbFace& face) {
    return face.landmarks && face.landmark_count == 0;
  });
  return status == kFbNoMemory ? kFbNoMemory : kFbOk;
}

}  // namespace vxcam::beauty
