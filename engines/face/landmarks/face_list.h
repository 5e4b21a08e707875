// A list that owns its faces.
#pragma once

#include "engines/face/landmarks/face.h"

namespace vxcam::face::landmarks {

class FfdFaceList {
 public:
  ~FfdFaceList() {
    while (first_) Unlink(first_);  // one by one: a long chain must not recurse
  }

  FfdFace* first() const { return first_.get(); }

  int Count() const {
    int count = 0;
    for (FfdFace* face = first(); face; face = face->next.get()) ++count;
    return count;
  }

  // Null past the end.
  FfdFace* At(int index) const {
    FfdFace* face = first();
    for (; face && index > 0; --index) face = face->next.get();
    return face;
  }

  void Append(HeapPtr<FfdFace> faces) {
    HeapPtr<FfdFace>* link = &first_;
    while (*link) link = &(*link)->next;
    *link = std::move(faces);
  }

  // Empties `other`.
  void Prepend(FfdFaceList& other) {
    other.Append(std::move(first_));
    first_ = std::move(other.first_);
  }

  // Takes the first face that matches out of the list; null when none does.
  template <typename Predicate>
  HeapPtr<FfdFace> Take(Predicate matches) {
    for (HeapPtr<FfdFace>* link = &first_; *link; link = &(*link)->next) {
      if (matches(**link)) return Unlink(*link);
    }
    return nullptr;
  }

 private:
  static HeapPtr<FfdFace> Unlink(HeapPtr<FfdFace>& link) {
    HeapPtr<FfdFace> face = std::move(link);
    link = std::move(face->next);
    return face;
  }

  HeapPtr<FfdFace> first_;
};

}  // namespace vxcam::face::landmarks
