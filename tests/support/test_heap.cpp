/*
 * Serves blocks from operator new and keeps the live ones in a set, so that Free can tell a stray
 * pointer and the destructor can count leaks.
 */
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vxcam::test {

const FbHeapOps TestHeap::kOps = {
    [](FbHeap* heap) { ++static_cast<TestHeap*>(heap)->releases_; },
    [](FbHeap* heap, uint32_t size) { return static_cast<TestHeap*>(heap)->Allocate(size); },
    [](FbHeap* heap, void* block) { static_cast<TestHeap*>(heap)->Free(block); },
};

TestHeap::~TestHeap() {
  EXPECT_EQ(live_blocks(), 0) << "leaked; failing allocation: " << failing_;
  for (void* block : blocks_) operator delete(block);
}

void* TestHeap::Allocate(uint32_t size) {
  const std::lock_guard lock(mutex_);
  // Each call counts, even for size 0 or the failing one. The count starts at 0, so the initial -1
  // matches none.
  if (allocations_++ == failing_ || size == 0) return nullptr;
  return *blocks_.insert(std::memset(operator new(size), 0xcd, size)).first;
}

void TestHeap::Free(void* block) {
  if (!block) return;
  const std::lock_guard lock(mutex_);
  ASSERT_EQ(blocks_.erase(block), 1u) << "freed a block that is not live";
  operator delete(block);
}

}  // namespace vxcam::test
