// A counting semaphore that its waiter may destroy as soon as the wait is over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vxcam {

class Semaphore {
 public:
  explicit Semaphore(int count = 0) : count_(count) {}

  void Wait() {
    std::unique_lock lock(mutex_);
    signalled_.wait(lock, [&] { return count_ > 0; });
    --count_;
  }

  void Signal() {
    const std::lock_guard lock(mutex_);
    ++count_;
    signalled_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable signalled_;
  int64_t count_;
};

}  // namespace vxcam
