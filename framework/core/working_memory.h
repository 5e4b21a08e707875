// Working memory that an engine's next job of the same size takes again, so that a job neither maps
// a fresh block of many megabytes nor takes a page fault on each of its pages. One block is kept at
// a time; it is given back once it has waited kWorkingMemoryIdleNanos for a job, once the last
// WorkingMemoryUser has ended, and as the library is unloaded or the process exits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace vxcam {

inline constexpr int64_t kWorkingMemoryIdleNanos = 3 * kNanosPerSecond;
// The name of the thread that gives a kept block back once it has waited that long.
inline constexpr char kWorkingMemoryWatchName[] = "vx_memory_watch";

// A block that is its job's alone while it lives, and is then kept for the next. Its bytes are
// those that an earlier job left, or unset: a job writes what it reads.
class WorkingMemory {
 public:
  // The kept block where it has exactly `bytes`, else a fresh one, and the kept one is given back;
  // null where memory has run out. Any thread.
  static WorkingMemory Take(size_t bytes);

  // The size of the block that is kept, 0 where none is; and a wait of at most `nanos` for the
  // moment none is, which says whether it came. For tests and diagnostics.
  static size_t KeptBytes();
  static bool AwaitNoneKept(int64_t nanos);

  WorkingMemory() = default;
  WorkingMemory(WorkingMemory&& other) noexcept { *this = static_cast<WorkingMemory&&>(other); }
  WorkingMemory& operator=(WorkingMemory&& other) noexcept;
  ~WorkingMemory() { Keep(); }

  explicit operator bool() const { return data_ != nullptr; }
  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  WorkingMemory(void* data, size_t size) : data_(data), size_(size) {}
  // Hands the block to be kept, where a user lives; frees it where none does.
  void Keep();

  void* data_ = nullptr;
  size_t size_ = 0;
};

// Lives in each module instance that may take working memory, or whose jobs' steps may: while none
// lives, no block is kept.
class WorkingMemoryUser {
 public:
  WorkingMemoryUser();
  WorkingMemoryUser(const WorkingMemoryUser&) = delete;
  WorkingMemoryUser& operator=(const WorkingMemoryUser&) = delete;
  ~WorkingMemoryUser();
};

}  // namespace vxcam
