// The runner behind every threaded step of the engine.
//
// A step is cut into parts; its worker is called once for each and works out its own share. The
// runners cannot fail: what gets no thread runs on the caller.
#pragma once

#include <algorithm>
#include <atomic>

#include "engines/common/function_ref.h"

namespace vxcam::superphoto {

struct Part {
  int index;
  int count;
  bool queued;  // free pool threads take the parts in order, so early ones may be made larger
};

using Worker = FunctionRef<void(Part)>;

// Indices first to last, inclusive.
struct Range {
  bool empty() const { return last < first; }
  int size() const { return std::max(last - first + 1, 0); }
  bool operator==(const Range&) const = default;

  int first;
  int last;
};

// The part's share of 0 ... last: disjoint, and equal but for the tail. It may be empty.
constexpr Range EvenShare(Part part, int last, int least_size = 1) {
  const int size = std::max(last / part.count + 1, least_size);
  const int first = part.index * size;
  return {first, first > last ? -1 : std::min(first + size - 1, last)};
}
constexpr Range vdSplitRange(Part part, int last) { return EvenShare(part, last, 2); }

// The pool serves the thread that created it, so engines on different threads never meet. Creating
// it again with the same count keeps its threads. Counts are limited to 1 ... 32.
void vdCreateThreadPool(int count);
void vdReleaseThreadPool();

// A pool for one call, where its thread has none; one that it has is left as it is.
class ScopedThreadPool {
 public:
  explicit ScopedThreadPool(int count);
  ScopedThreadPool(const ScopedThreadPool&) = delete;
  ~ScopedThreadPool();

 private:
  const bool made_;
};

// One part on the caller when `threads` is 1; else as vdRunParallelOnPool.
void vdRunParallel(int threads, Worker worker);

// Four queued parts per pool thread, whatever `threads` is. Without a pool, on threads.
void vdRunParallelOnPool(int threads, Worker worker);

// One part per pool thread. Without a pool, on threads.
void vdRunParallelOnPoolSlots(int threads, Worker worker);

// `threads` parts (limited to 1 ... 32) on the caller and on threads started for this call.
void vdRunParallelOnThreads(int threads, Worker worker);
inline void vdRunParallelOnJoinedThreads(int threads, Worker worker) {
  vdRunParallelOnThreads(threads, worker);
}

// The same on a crew whose threads may run on any of the first eight processors.
void vdRunParallelOnPersistentWorkers(int threads, Worker worker);

// Like vdRunParallel, but 0 runs on the caller and -n on n threads started for this call.
void RunOrSpawn(int threads, Worker worker);

// The usual launcher: body(range) over disjoint, non-empty ranges that cover 0 ... count - 1.
// Fewer than two threads means one call on the caller.
template <typename Body>
void ForEachRange(int count, int threads, const Body& body) {
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    const Range range = vdSplitRange(part, count - 1);
    if (!range.empty()) body(range);
  });
}

// For a body that can fail, as when it needs scratch memory. True when every call returned true.
template <typename Body>
[[nodiscard]] bool TryForEachRange(int count, int threads, const Body& body) {
  std::atomic<bool> succeeded = true;
  ForEachRange(count, threads, [&](Range range) {
    if (!body(range)) succeeded = false;
  });
  return succeeded;
}

}  // namespace vxcam::superphoto
