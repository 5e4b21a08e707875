// An FbHeap that hides nothing: blocks have their exact size and start dirty, one allocation can
// be made to fail, and a leak or a stray free fails the test.
#pragma once

#include <mutex>
#include <unordered_set>

#include "vxcam/fb_types.h"

namespace vxcam::test {

class TestHeap : public FbHeap {
 public:
  TestHeap() : FbHeap{&kOps} {}
  ~TestHeap();

  // Fails the nth allocation from now, counted from 0.
  void FailAllocation(int nth) { failing_ = allocations_ + nth; }
  bool has_failed() const { return failing_ >= 0 && allocations_ > failing_; }

  int allocations() const { return allocations_; }
  int live_blocks() const { return int(blocks_.size()); }
  int releases() const { return releases_; }

 private:
  static const FbHeapOps kOps;

  void* Allocate(uint32_t size);
  void Free(void* block);

  std::mutex mutex_;
  std::unordered_set<void*> blocks_;
  int allocations_ = 0;
  int failing_ = -1;
  int releases_ = 0;
};

}  // namespace vxcam::test
