// A module's second thread, which takes the long work off its event thread.
#pragma once

#include "framework/core/event_thread.h"
#include "platform/log.h"

namespace vxcam {

// Calls `kWork`, a method of the owner, with a copy of each record that is posted, in order.
class Worker {
 public:
  explicit Worker(const char* log_tag) : log_tag_(log_tag) {}

  template <auto kWork>
  [[nodiscard]] bool Start(ThreadName name, void* owner,
                           const char* failure = "init_module: process thread create fail") {
    static constexpr EventRow kEvents[] = {Async<kWork>(kWorkEvent)};
    if (thread_.Start(name, kEvents, owner)) return true;
    Log(LogPriority::kError, log_tag_, "%s", failure);
    return false;
  }

  // False when the work will not be done; the caller then owes the host its answer.
  template <typename Record>
  [[nodiscard]] bool Post(const char* caller, Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    if (thread_.running()) return thread_.SendBytes(kWorkEvent, &record, sizeof(record));
    Log(LogPriority::kError, log_tag_, "%s: process_thread is null", caller);
    return false;
  }

  // Finishes the work that was posted. `owner` begins the warning about a second call.
  void Stop(const char* owner) {
    if (thread_.running()) return thread_.Stop();
    Log(LogPriority::kWarning, log_tag_, "%s or process thread is null", owner);
  }

 private:
  static constexpr uint32_t kWorkEvent = 0;

  const char* const log_tag_;
  EventThread thread_;
};

// How the host is told that its frame is done.
struct FrameCallback {
  void operator()() const {
    if (callback) callback(cookie);
  }

  void (*callback)(void* cookie);
  void* cookie;
};

}  // namespace vxcam
