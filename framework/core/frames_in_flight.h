// The bound on the frames, or requests, that a host has sent with a callback and not yet had back.
#pragma once

#include <atomic>
#include <concepts>

#include "framework/core/worker.h"
#include "platform/log.h"

namespace vxcam {

// The frames that a host has sent with a callback and not yet had back, which a slow callback
// would otherwise let grow without end, each one waiting behind the others.
class FramesInFlight {
 public:
  static constexpr int kLimit = 8;

  // `what` names them in the log.
  explicit FramesInFlight(const char* log_tag, const char* what = "frames")
      : log_tag_(log_tag), what_(what) {}

  // On the host's thread. Whether `send()` took the frame, unless kLimit frames are in flight; one
  // that it took counts until Return.
  template <typename Send>
  bool Take(Send send) {
    if (count_.fetch_add(1) < kLimit) {
      if (send()) return true;
    } else {
      Log(LogPriority::kError, log_tag_, "send_event: %d %s wait for their callbacks", kLimit,
          what_);
    }
    count_.fetch_sub(1);
    return false;
  }

  // Calls the frame's callback, once it no longer counts: the host may send the next from there.
  void Return(const FrameCallback& done) { Return<const FrameCallback&>(done); }
  template <std::invocable Callback>
  void Return(Callback done) {
    count_.fetch_sub(1);
    done();
  }

  // As the teardown begins, where the module gives back unprocessed those that still wait.
  void LogWaiting() const {
    if (const int count = count_.load()) {
      Log(LogPriority::kInfo, log_tag_,
          "deinit_module: %d %s in flight; those that wait come back unprocessed", count, what_);
    }
  }

 private:
  const char* const log_tag_;
  const char* const what_;
  std::atomic<int> count_ = 0;
};

}  // namespace vxcam
