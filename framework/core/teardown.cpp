#include "framework/core/teardown.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "framework/core/never_destroyed.h"
#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/thread.h"
#include "vxcam/camera_module.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_TEARDOWN";

void AwaitAtExit();

// Made on the first Ready and never destroyed, so that it serves every end, also those that the
// exit begins or that come while the process exits.
class TeardownThread {
 public:
  bool Ready(Teardown::Kind& kind) {
    const std::lock_guard lock(mutex_);
    if (closed_) {
      VX_LOGE("init_module: the process is exiting");
      return false;
    }
    if (!thread_.joinable()) {
      if (!thread_.Start([this] { Run(); })) {
        VX_LOGE("init_module: the teardown thread cannot be started");
        return false;
      }
      if (!thread_.SetName("vx_teardown"))
        VX_LOGW("init_module: the teardown thread's name is refused");
      RegisterWaitAtExit();
    }
    if (!kind.listed) {
      kind.next = std::exchange(kinds_, &kind);
      kind.listed = true;
    }
    return true;
  }

  void CountHosted(int change) {
    const std::lock_guard lock(mutex_);
    hosted_ += change;
    if (hosted_ == 0) done_.notify_all();
  }

  void Queue(Teardown::Order& order) {
    const std::lock_guard lock(mutex_);
    // The exit runs the handlers that a library registered as it was loaded before those
    // registered earlier, and a teardown may still be closing that library. One more wait,
    // registered after them, runs before their handlers do. A closed library's handlers are
    // gone, so only one still open calls for it, such as the instance's own: jobs that open and
    // close libraries between two such ends add none. Once the exit has begun, none is registered.
    AwaitBeforeOpenLibraries();
    order.next = nullptr;
    (first_ ? last_->next : first_) = &order;
    last_ = &order;
    ++queued_;
    wake_.notify_one();
  }

  void AwaitBeforeOpenLibrariesAtExit() {
    const std::lock_guard lock(mutex_);
    AwaitBeforeOpenLibraries();
  }

  void AwaitQueued() {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = queued_;
    done_.wait(lock, [&] { return carried_out_ >= ticket; });
  }

  // The first of the waits registered to run does it all; those that run after it find the
  // teardown closed.
  void AwaitAtExit() {
    Teardown::Kind* kinds;
    {
      const std::lock_guard lock(mutex_);
      if (std::exchange(closed_, true)) return;
      // The exit is the teardown's own, or one of the threads that it may be waiting for.
      if (OnLibraryThread())
        return VX_LOGW("exit: on a thread of the library's, no end is awaited");
      kinds = kinds_;
    }
    // Kinds are listed at the head only, so the walk sees a list that only grows before it.
    for (Teardown::Kind* kind = kinds; kind; kind = kind->next) kind->end_at_exit();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return carried_out_ == queued_ && hosted_ == 0; });
  }

 private:
  // Under the mutex.
  void AwaitBeforeOpenLibraries() {
    if (!closed_ && SharedLibrary::OpenSinceLastAsked()) RegisterWaitAtExit();
  }

  // Under the mutex.
  void RegisterWaitAtExit() {
    if (atexit(vxcam::AwaitAtExit) == 0) {
      VX_LOGI("deinit_module: the process waits at exit for the teardown");
    } else {
      VX_LOGE("deinit_module: no wait at exit for the teardown can be registered");
    }
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return first_ != nullptr; });
      Teardown::Order* order = first_;
      if (!(first_ = order->next)) last_ = nullptr;
      lock.unlock();
      // The order lies in what it frees.
      order->dismantle(order);
      lock.lock();
      ++carried_out_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;  // guards what follows; never held while an order runs
  std::condition_variable wake_;
  std::condition_variable done_;
  Teardown::Order* first_ = nullptr;
  Teardown::Order* last_ = nullptr;
  Teardown::Kind* kinds_ = nullptr;
  uint64_t queued_ = 0;
  uint64_t carried_out_ = 0;
  int64_t hosted_ = 0;   // instances of a host's, made and not yet freed
  bool closed_ = false;  // once the exit's wait has begun
  Thread thread_;        // never joined
};

TeardownThread& TheThread() {
  static NeverDestroyed<TeardownThread> thread;
  return thread.get();
}

void AwaitAtExit() { TheThread().AwaitAtExit(); }

}  // namespace

bool Teardown::Ready(Kind& kind) { return TheThread().Ready(kind); }

void Teardown::HostsInstance() { TheThread().CountHosted(1); }

void Teardown::FreesHostsInstance() { TheThread().CountHosted(-1); }

void Teardown::Queue(Order& order) { TheThread().Queue(order); }

void Teardown::AwaitBeforeOpenLibrariesAtExit() { TheThread().AwaitBeforeOpenLibrariesAtExit(); }

bool Teardown::AwaitQueued() {
  if (OnLibraryThread()) return false;
  TheThread().AwaitQueued();
  return true;
}

}  // namespace vxcam

int camera_module_await_ended(void) {
  if (vxcam::Teardown::AwaitQueued()) return 0;
  constexpr const char* kLogTag = vxcam::kLogTag;
  VX_LOGE("%s: refused on one of the library's own threads", __func__);
  return -1;
}
