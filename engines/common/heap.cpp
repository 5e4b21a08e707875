/*
 * Supplies the operation tables behind two static heaps over malloc and free, and behind a wrapper
 * that puts another heap under a mutex. The static heaps own nothing, so releasing them does
 * nothing.
 */
#include "engines/common/heap.h"

#include <cstdlib>

#include "engines/common/numeric.h"

namespace vxcam {
namespace {

void FbHeapRelease(FbHeap*) {}

// Under the address sanitizer blocks have their exact size, so that it sees what the spare bytes
// would hide: a write just past a block's end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExactBlocks = true;
#else
constexpr bool kExactBlocks = false;
#endif

void* FbHeapAlloc(FbHeap*, uint32_t size) {
  constexpr size_t kSpareBytes = 16;
  if (size == 0 || size > INT32_MAX) return nullptr;
  // A request for 10 bytes takes 26 with the spare ones, rounded up to 28.
  return std::malloc(kExactBlocks ? size : AlignUp(size + kSpareBytes, 4));
}

void FbHeapFree(FbHeap*, void* block) { std::free(block); }

// Zero goes straight to malloc, which may return null or a block.
void* SystemAlloc(FbHeap*, uint32_t size) { return std::malloc(size); }

}  // namespace

FbHeap* SystemHeap() {
  static constexpr FbHeapOps kOps = {FbHeapRelease, SystemAlloc, FbHeapFree};
  static constinit FbHeap heap = {&kOps};
  return &heap;
}

FbHeap* FbDefaultHeap() {
  static constexpr FbHeapOps kOps = {FbHeapRelease, FbHeapAlloc, FbHeapFree};
  static constinit FbHeap heap = {&kOps};
  return &heap;
}

// The LockedHeap constructor installs this table, which is what makes the downcasts valid.
// Allocating and freeing take the same mutex, since both may change the inner heap's state.
const FbHeapOps LockedHeap::kOps = {
    .release = [](FbHeap* heap) { HeapRelease(static_cast<LockedHeap*>(heap)->inner_); },
    .alloc =
        [](FbHeap* heap, uint32_t size) {
          auto* self = static_cast<LockedHeap*>(heap);
          const std::lock_guard lock(self->mutex_);
          return HeapAlloc(self->inner_, size);
        },
    .free =
        [](FbHeap* heap, void* block) {
          auto* self = static_cast<LockedHeap*>(heap);
          const std::lock_guard lock(self->mutex_);
          HeapFree(self->inner_, block);
        },
};

}  // namespace vxcam
