// Working memory with one element for each point of a list.
#pragma once

#include "engines/superphoto/registration/points.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

// As many as the tracker holds lie on the stack, so a burst's fits cannot run out of memory. Longer
// lists go to the heap: test the array.
template <typename T>
class PerPoint {
 public:
  explicit PerPoint(size_t count)
      : heap_(count > kMaxPoints ? NewArray<T>(int64_t(count)) : HeapArray<T>()),
        elements_(count > kMaxPoints ? heap_.span() : std::span(local_, count)) {}
  PerPoint(const PerPoint&) = delete;

  explicit operator bool() const { return elements_.data() != nullptr; }
  std::span<T> span() { return elements_; }
  T& operator[](size_t index) { return elements_[index]; }

 private:
  T local_[kMaxPoints];
  HeapArray<T> heap_;
  std::span<T> elements_;
};

}  // namespace vxcam::superphoto
