// Threads that stay alive between rounds of work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engines/common/function_ref.h"
#include "platform/thread.h"

namespace vxcam {

// The most members of a crew, and of the bands of one RunBands.
inline constexpr int kMaxBands = 32;

class Crew {
 public:
  // The caller of Run counts as one of `size` (1 to kMaxBands) members. If threads cannot be
  // started the crew is only slower. Each thread first calls `on_start`, if there is one.
  explicit Crew(int size, void (*on_start)() = nullptr);
  Crew(const Crew&) = delete;
  ~Crew();

  int size() const { return size_; }

  // Runs task(0) ... task(count - 1), handed out in order to whichever member is free, the caller
  // among them, and returns when all have finished. One call at a time.
  void Run(int count, FunctionRef<void(int)> task);

 private:
  struct Round {
    void Drain();

    const FunctionRef<void(int)> task;
    const int count;
    std::atomic<int> next = 0;
  };

  void Serve();
  // Returns once a round or the stop is posted after `seen`, or after a short wait awake.
  void AwaitPost(uint32_t seen) const;

  const int size_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable idle_;
  Round* round_ = nullptr;           // null once a round has no task left to hand out
  std::atomic<uint32_t> posts_ = 0;  // rounds posted, and the stop, for members that wait awake
  int working_ = 0;
  bool stopping_ = false;
  Thread threads_[kMaxBands - 1];  // last, so that they are joined first
};

}  // namespace vxcam
