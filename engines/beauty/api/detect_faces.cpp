/*
 * Shrinks the picture, runs the face detector on the copy and scales what it finds back to the
 * picture's coordinates. The detector keeps its faces in a list that is walked twice, once to
 * count and once to convert, and is released on return, after the faces have been copied out.
 */
#include "engines/beauty/api/detect_faces.h"

#include "engines/beauty/api/kit_ptr.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/face/detector/described_image.h"

namespace vxcam::beauty {
namespace {

constexpr int kSearchSide = 320;

// FdParams is given no count, so the end mark has to stay last.
constexpr int16_t kRolls[] = {0, 90, -90, 30, -30, 60, -60, kFdRollsEnd};
constexpr FdParams kDetectorParams = {.size = sizeof(FdParams),
                                      .flags = kFdFlagColour | kFdFlagAngleHint | kFdFlagEyes,
                                      .regionWidthPercent = 100,
                                      .regionHeightPercent = 100,
                                      .rolls = kRolls};

// The detector has codes of its own. No face is translated first; then only codes from
// kFbUnsupported up to kFbOk pass, and the rest become kFbFailed.
FbStatus ToEngineStatus(FbStatus status) {
  if (status == kFdNoFace) return kFbNothingDone;
  return status >= kFbUnsupported && status <= kFbOk ? status : kFbFailed;
}

// A mouth rectangle with both sides zero counts as not found. The eyes then give an estimate, and
// if they cannot, the result is a default point.
FbPoint MouthOf(const FdFace& face) {
  if (face.mouthRect.width != 0 || face.mouthRect.height != 0) return Centre(face.mouthRect);
  const auto estimate = FbMouthFromEyes(face.rect, face.eyeRectA, face.eyeRectB, face.reportRoll);
  return estimate ? estimate->centre : FbPoint{};
}

SfbFace Enlarged(const FdFace& face, int id, int scale_q10, const FbImage& image) {
  const auto enlarge = [&](FbPoint p) {
    return FbPoint{TimesQ10(p.x, scale_q10), TimesQ10(p.y, scale_q10)};
  };
  // The copy's sides are rounded up to even, so a face at its border can end beyond the image's.
  const FbRect rect =
      Intersect(FbRectScale(face.rect, scale_q10, scale_q10), {0, 0, image.width, image.height});
  return {id,
          rect,
          face.reportRoll,
          face.reportYaw,
          {enlarge(Centre(face.eyeRectA)), enlarge(Centre(face.eyeRectB))},
          enlarge(MouthOf(face))};
}

}  // namespace

FbStatus DetectFaces(FbHeap* heap, const FbImage& image, int rotation, HeapArray<SfbFace>* faces) {
  OwnedImage copy;
  if (FbStatus status = FbDownscaleToMax(heap, image, kSearchSide, &copy)) return status;
  FdDetector* detector;
  if (FbStatus status = FdDetectorCreate(heap, &kDetectorParams, &detector))
    return ToEngineStatus(status);
  const KitPtr<FdDetector> owner(detector);
  FdImage described = face::DescribeImage(*copy);
  described.angleHint = rotation;
  if (FbStatus status = detector->ops->detectStill(detector, &described, nullptr, nullptr))
    return ToEngineStatus(status);

  const auto next = [&](FdFace* face) { return detector->ops->nextFace(detector, face); };
  int count = 0;
  for (FdFace* face = next(nullptr); face; face = next(face)) ++count;
  *faces = HeapArray<SfbFace>::Allocate(heap, count);
  if (!*faces) return kFbNoMemory;

  // A picture 1280 long with a copy 320 long gives 4096, so x 50 becomes 200.
  const int scale_q10 =
      RatioQ10(std::max(image.width, image.height), std::max(copy->width, copy->height));
  // Null starts the walk again from the first face. Ids follow this order from 1, so after sorting
  // they need not match the positions.
  FdFace* face = nullptr;
  for (int i = 0; i < count; ++i)
    (*faces)[i] = Enlarged(*(face = next(face)), i + 1, scale_q10, image);
  // The id settles equal areas: 900, 2500 and 900 with ids 1, 2 and 3 end up as 2, 1, 3.
  std::ranges::sort(*faces, {}, [](const SfbFace& f) { return std::pair(-Area(f.rect), f.id); });
  return kFbOk;
}

}  // namespace vxcam::beauty
