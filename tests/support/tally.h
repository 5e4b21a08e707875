// A count that threads add to and wait on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vxcam::test {

class Tally {
 public:
  void Add() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }

  // For a callback whose cookie is a Tally.
  static void AddTo(void* tally) { static_cast<Tally*>(tally)->Add(); }

  int count() const {
    const std::lock_guard lock(mutex_);
    return count_;
  }

  // False, and the running test failed, when it has not got that far within a minute: a wait
  // that runs out is a fault wherever it is, on the test's thread or in a callback of the
  // library's.
  bool Await(int count = 1) const {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::minutes(1), [&] { return count_ >= count; })) {
      return true;
    }
    ADD_FAILURE() << "a wait for a count of " << count << " ran out at " << count_;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int count_ = 0;
};

// A slow host: the first call of the callback, for a cookie that is a HeldCallback, waits in it
// until the gate opens.
struct HeldCallback {
  static void Return(void* cookie) {
    auto* held = static_cast<HeldCallback*>(cookie);
    if (held->first.exchange(false)) {
      held->reached.Add();
      held->gate.Await();
    }
    held->returned.Add();
  }

  std::atomic<bool> first = true;
  Tally reached, gate, returned;
};

}  // namespace vxcam::test
