/*
 * Converts the engine's face record for the beautifier and manages the two point arrays that hang
 * on it. The main array has one element more than there are landmark slots, so that the age and
 * gender codes fit behind a full set of points. The raw array holds the eye and lip points for
 * editing, and the two copying calls move just those slots between the arrays.
 */
#include "engines/beauty/api/sfb_face.h"

#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

constexpr std::span<const uint8_t> kEditableSlots[] = {kEyeContours, kOuterLips, kInnerLips};

void PlaceEyeSquares(const FbPoint (&centres)[2], Size image, FbRect (&squares)[2]) {
  if (centres[0] == centres[1]) return;
  const auto limited = [](FbPoint p) { return FbPoint{ToCoordinate(p.x), ToCoordinate(p.y)}; };
  const FbPoint eyes[] = {limited(centres[0]), limited(centres[1])};
  const FbPoint corner = limited({image.width, image.height});
  int side = Distance(eyes[0], eyes[1]) / 2;
  // Both squares share one side, cut to twice the smallest distance from an eye to the border.
  // Eyes at (10, 200) and (90, 200) would get 40, but the left border allows 20.
  for (auto [x, y] : eyes) side = std::min(side, 2 * std::min({x, y, corner.x - x, corner.y - y}));
  for (int i : {0, 1}) squares[i] = {eyes[i].x - (side >> 1), eyes[i].y - (side >> 1), side, side};
}

// Keeps the index used by CodesOf within the array that AllocateLandmarks provides.
int LandmarkCount(const SfbFace& face) {
  return std::clamp<int>(face.landmark_count, 0, kFbLandmarkSlots);
}

void CopyEditablePoints(const FbPoint* from, FbPoint* to) {
  if (!from || !to) return;
  for (std::span<const uint8_t> slots : kEditableSlots) {
    for (int slot : slots) to[slot] = from[slot];
  }
}

}  // namespace

FbFace SfbFaceToFbFace(const SfbFace& face, Size image) {
  FbFace converted = {.size = sizeof(FbFace), .id = face.id, .rect = face.rect, .roll = face.roll};
  PlaceEyeSquares(face.eyes, image, converted.eyes);
  if (face.landmarks) {
    // Borrowed, not copied: the converted face is valid only as long as the record keeps its
    // array.
    converted.landmarks = face.landmarks;
    converted.landmark_count = LandmarkCount(face);
    converted.age_code = CodesOf(face).x;
    converted.gender_code = CodesOf(face).y;
  }
  return converted;
}

void ApplyRawLandmarks(SfbFace& face) { CopyEditablePoints(face.raw_landmarks, face.landmarks); }

void PublishRawLandmarks(SfbFace& face) { CopyEditablePoints(face.landmarks, face.raw_landmarks); }

// The place depends on landmark_count, so changing the count after the codes were stored makes
// them look elsewhere. The face must have its landmark array.
FbPoint& CodesOf(const SfbFace& face) { return face.landmarks[LandmarkCount(face)]; }

bool AllocateLandmarks(FbHeap* heap, SfbFace& face) {
  const auto provide = [heap](FbPoint*& points, int count) {
    if (!points) points = HeapArray<FbPoint>::Zeroed(heap, count).Release();
    return points != nullptr;
  };
  // When the second array cannot be had, the first stays with the face, so a caller that gives up
  // still has to call FreeLandmarks.
  return provide(face.landmarks, kFbLandmarkSlots + 1) &&
         provide(face.raw_landmarks, kFbLandmarkSlots);
}

void FreeLandmarks(FbHeap* heap, SfbFace& face) {
  HeapFree(heap, std::exchange(face.landmarks, nullptr));
  HeapFree(heap, std::exchange(face.raw_landmarks, nullptr));
  face.landmark_count = 0;
}

}  // namespace vxcam::beauty
