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
  for (auto [x, y] : eyes) side = std::min(side, 2 * std::min({x, y, corner.x - x, corner.y - y}));
  for (int i : {0, 1}) squares[i] = {eyes[i].x - (side >> 1), eyes[i].y - (side >> 1), side, side};
}

}  // namespace

FbFace SfbFaceToFbFace(const SfbFace& face, Size image) {
  FbFace converted = {.size = sizeof(FbFace), .id = face.id, .rect = face.rect, .roll = face.roll};
  PlaceEyeSquares(face.eyes, image, converted.eyes);
  if (face.landmarks) {
    converted.landmarks = face.landmarks;
    converted.landmark_count = std::clamp<int>(face.landmark_count, 0, kFbLandmarkSlots);
    converted.age_code = face.landmarks[converted.landmark_count].x;
    converted.gender_code = face.landmarks[converted.landmark_count].y;
  }
  return converted;
}

void ApplyRawLandmarks(SfbFace& face) {
  if (!face.raw_landmarks || !face.landmarks) return;
  for (std::span<const uint8_t> slots : kEditableSlots) {
    for (int slot : slots) face.landmarks[slot] = face.raw_landmarks[slot];
  }
}

void FreeLandmarks(FbHeap* heap, SfbFace& face) {
  HeapFree(heap, std::exchange(face.landmarks, nullptr));
  HeapFree(heap, std::exchange(face.raw_landmarks, nullptr));
  face.landmark_count = 0;
}

}  // namespace vxcam::beauty
