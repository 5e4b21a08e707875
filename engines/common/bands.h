// Fork and join, on short-lived threads or on a crew that a caller keeps for a while.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engines/common/function_ref.h"
#include "platform/thread.h"

namespace vxcam {

inline constexpr int kMaxBands = 32;

// Runs band(0) ... band(count - 1) side by side, one of them on the calling thread, and returns
// when all have finished. It cannot fail: a band whose thread does not start runs on the caller.
// Where a BandCrew lives on the calling thread, the bands run on it instead.
void RunBands(int count, FunctionRef<void(int band)> band);

// Threads kept for the many short rounds of bands of one piece of work, which would otherwise start
// and end threads for each. While it lives, RunBands on the thread that made it hands its bands to
// whichever of the crew is free, that thread among them, so that one member may run several bands
// one after the other; a call from inside a band starts threads of its own. A thread that does not
// start leaves the crew smaller, and only slower. One crew a thread at a time.
class BandCrew {
 public:
  explicit BandCrew(int size);
  BandCrew(const BandCrew&) = delete;
  ~BandCrew();

 private:
  friend void RunBands(int count, FunctionRef<void(int band)> band);

  struct Round {
    void Drain();

    const FunctionRef<void(int)> band;
    const int count;
    std::atomic<int> next = 0;
  };

  void Run(int count, FunctionRef<void(int band)> band);
  void Serve();

  BandCrew* const outer_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable idle_;
  Round* round_ = nullptr;  // null once a round has no band left to hand out
  int working_ = 0;
  bool stopping_ = false;
  Thread threads_[kMaxBands - 1];  // last, so that they are joined first
};

}  // namespace vxcam
