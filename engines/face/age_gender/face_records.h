// What a classifier knows of each face, and how it recognises a face from one call to the next.
#pragma once

#include "engines/common/heap.h"
#include "engines/face/age_gender/decision.h"

namespace vxcam::face::age_gender {

struct FaFaceRecord {
  int32_t id = 0;
  FbRect rect = {};
  Verdict verdict;
  ScoreHistory history;
  bool classified = false;
};

class FaceRecords {
 public:
  [[nodiscard]] bool Allocate(FbHeap* heap, uint32_t capacity);

  uint32_t capacity() const { return records_.size(); }
  FaFaceRecord& operator[](int index) const { return records_[index]; }

  // After either of these record i is that of face i. There are no more faces than records.
  void StartAfresh(std::span<const FaFaceInput> faces);
  // A face keeps the record that has its id, or else one in nearly the same place. False when no
  // record is free for a new face.
  [[nodiscard]] bool Follow(std::span<const FaFaceInput> faces);

  void Erase() { std::ranges::fill(records_, FaFaceRecord{}); }

 private:
  void ClearLostFaces(std::span<const FaFaceInput> faces);

  HeapArray<FaFaceRecord> records_;
};

}  // namespace vxcam::face::age_gender
