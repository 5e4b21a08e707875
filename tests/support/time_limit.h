// A limit on one run of a test that waits for the library, such as for a stream that a lost
// request would never bring. A wait that never ends would otherwise show only as the test runner's
// timeout, without a word of which run hung.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/running_test.h"

namespace vxcam::test {

class TimeLimit {
 public:
  // Ends the program, naming `run`, unless this is destroyed within `limit`. Its watch is a thread
  // of its own, so it is to be made before a fault is armed that would fail the thread's start.
  explicit TimeLimit(std::string run, std::chrono::seconds limit = std::chrono::minutes(1))
      : run_(std::move(run)), watch_([this, limit] { Watch(limit); }) {}

  ~TimeLimit() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
    watch_.join();
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, limit, [&] { return ended_; })) return;
    char test[512];
    CopyRunningTestName(test, sizeof(test));
    std::fprintf(stderr, "%s: %s has not ended within %lld s\n", test, run_.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::abort();
  }

  const std::string run_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::thread watch_;  // last, as it reads the others
};

// Ends a module, as `module.reset()` does, within `limit`, naming what its teardown waits for.
template <typename Handle>
void EndWithin(Handle& module, std::string waits_for,
               std::chrono::seconds limit = std::chrono::minutes(1)) {
  const TimeLimit time_limit("a teardown that waits for " + std::move(waits_for), limit);
  module.reset();
}

}  // namespace vxcam::test
