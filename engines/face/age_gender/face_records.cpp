// Matching faces to records by id and by overlap.
#include "engines/face/age_gender/face_records.h"

#include "engines/common/numeric.h"

namespace vxcam::face::age_gender {
namespace {

constexpr int kLeastOverlapPercent = 81;

// Frees the record. Its gender code outlasts that, until the next verdict.
void Clear(FaFaceRecord& record) {
  record = {.verdict = {.gender = {.code = record.verdict.gender.code}}};
}

void Assign(FaFaceRecord& record, const FaFaceInput& face) {
  record.id = face.id;
  record.rect = face.rect;
}

// The share of the larger square that both cover, lessened by the ratio of their widths.
bool InSamePlace(FbRect a, FbRect b) {
  constexpr int kWidestFace = 1 << 24;  // keeps the products within 64 bits
  const int64_t shared = Area(Intersect(a, b));
  const int64_t larger = std::max(a.width, b.width), smaller = std::min(a.width, b.width);
  if (shared == 0 || larger > kWidestFace) return false;
  return smaller * (100 * shared / Square(larger)) / larger >= kLeastOverlapPercent;
}

}  // namespace

bool FaceRecords::Allocate(FbHeap* heap, uint32_t capacity) {
  records_ = HeapArray<FaFaceRecord>::Allocate(heap, capacity);
  return bool(records_);
}

void FaceRecords::StartAfresh(std::span<const FaFaceInput> faces) {
  std::ranges::for_each(records_, Clear);
  for (size_t i = 0; i < faces.size(); ++i) Assign(records_[i], faces[i]);
}

void FaceRecords::ClearLostFaces(std::span<const FaFaceInput> faces) {
  for (const FaFaceInput& face : faces) {
    if (std::ranges::count(records_, face.id, &FaFaceRecord::id)) continue;
    FaFaceRecord* renamed = std::ranges::find_if(
        records_, [&](const FaFaceRecord& record) { return InSamePlace(record.rect, face.rect); });
    if (renamed != records_.end()) renamed->id = face.id;
  }
  for (FaFaceRecord& record : records_) {
    if (!std::ranges::count(faces, record.id, &FaFaceInput::id)) Clear(record);
  }
}

bool FaceRecords::Follow(std::span<const FaFaceInput> faces) {
  ClearLostFaces(faces);
  std::span unclaimed = records_.span();
  for (const FaFaceInput& face : faces) {
    auto found = std::ranges::find(unclaimed, face.id, &FaFaceRecord::id);
    if (found == unclaimed.end()) found = std::ranges::find(unclaimed, 0, &FaFaceRecord::id);
    if (found == unclaimed.end()) return false;
    std::swap(unclaimed.front(), *found);
    Assign(unclaimed.front(), face);
    unclaimed = unclaimed.subspan(1);
  }
  std::ranges::for_each(unclaimed, Clear);
  return true;
}

}  // namespace vxcam::face::age_gender
