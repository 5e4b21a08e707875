// Owning handles for memory taken from an FbHeap. Every allocation can fail: test the handle.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "vxcam/fb_types.h"

namespace vxcam {

// malloc and free as they are.
FbHeap* SystemHeap();

// The beautifier's default heap: the C heap with 16 spare bytes a block, none under the address
// sanitizer. Refuses empty blocks.
FbHeap* FbDefaultHeap();

// Null for a size that is negative or beyond 2 GiB.
inline void* HeapAlloc(FbHeap* heap, int64_t bytes) {
  return bytes < 0 || bytes > INT32_MAX ? nullptr : heap->ops->alloc(heap, uint32_t(bytes));
}
inline void HeapFree(FbHeap* heap, void* block) {
  if (block) heap->ops->free(heap, block);
}
inline void HeapRelease(FbHeap* heap) { heap->ops->release(heap); }

// One object on a heap.
struct HeapDeleter {
  template <typename T>
  void operator()(T* object) const {
    FbHeap* const owner = heap;  // `this` may live inside the object
    object->~T();
    HeapFree(owner, object);
  }
  FbHeap* heap = nullptr;
};
template <typename T>
using HeapPtr = std::unique_ptr<T, HeapDeleter>;

template <typename T, typename... Arguments>
HeapPtr<T> HeapNew(FbHeap* heap, Arguments&&... arguments) {
  static_assert(alignof(T) <= 8);
  void* block = HeapAlloc(heap, sizeof(T));
  return {block ? new (block) T(std::forward<Arguments>(arguments)...) : nullptr, {heap}};
}

// A fixed number of elements on a heap.
template <typename T>
class HeapArray {
 public:
  HeapArray() = default;
  HeapArray(HeapArray&& other) noexcept { *this = std::move(other); }
  HeapArray& operator=(HeapArray&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    heap_ = other.heap_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~HeapArray() { Reset(); }

  // Plain elements are left unset. Form `count` in 64 bits. An array of no elements is valid.
  static HeapArray Allocate(FbHeap* heap, int64_t count) {
    static_assert(alignof(T) <= 8);
    HeapArray array;
    if (count < 0 || count > INT32_MAX) return array;
    array.data_ = static_cast<T*>(HeapAlloc(heap, (count ? count : 1) * int64_t{sizeof(T)}));
    if (!array.data_) return array;
    array.heap_ = heap;
    array.size_ = int(count);
    std::uninitialized_default_construct_n(array.data_, array.size_);
    return array;
  }

  static HeapArray Zeroed(FbHeap* heap, int64_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    HeapArray array = Allocate(heap, count);
    if (array) std::memset(static_cast<void*>(array.data_), 0, array.size_ * sizeof(T));
    return array;
  }

  void Reset() {
    std::destroy_n(data_, std::exchange(size_, 0));
    HeapFree(heap_, std::exchange(data_, nullptr));
  }

  // Hands the block to a C caller, who returns it with HeapFree.
  [[nodiscard]] T* Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  int size() const { return size_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  std::span<T> span() const { return {data_, size_t(size_)}; }
  T& operator[](int index) const { return data_[index]; }

 private:
  FbHeap* heap_ = nullptr;
  T* data_ = nullptr;
  int size_ = 0;
};

// Lets several threads share a heap that takes no lock of its own.
class LockedHeap : public FbHeap {
 public:
  explicit LockedHeap(FbHeap* inner) : FbHeap{&kOps}, inner_(inner) {}

  FbHeap* inner() const { return inner_; }

 private:
  static const FbHeapOps kOps;

  FbHeap* const inner_;
  std::mutex mutex_;
};

}  // namespace vxcam
