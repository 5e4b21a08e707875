#include "framework/core/teardown.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/thread.h"
#include "vxcam/camera_module.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_TEARDOWN";

void AwaitQueuedAtExit();

// Made on the first Ready and ended as the process exits, once every queued order has run, so
// that no teardown is still closing a library or freeing an instance while the process goes.
class TeardownThread {
 public:
  ~TeardownThread() {
    // The exit is the teardown's own, or one of the threads that it may be waiting for.
    if (OnLibraryThread()) return;
    {
      std::unique_lock lock(mutex_);
      if (!thread_.joinable()) return;
      done_.wait(lock, [&] { return carried_out_ == queued_; });
      stopping_ = true;
      wake_.notify_one();
    }
    thread_.Join();
  }

  bool Start() {
    const std::lock_guard lock(mutex_);
    if (thread_.joinable()) return true;
    if (!thread_.Start([this] { Run(); })) {
      VX_LOGE("init_module: the teardown thread cannot be started");
      return false;
    }
    if (!thread_.SetName("vx_teardown"))
      VX_LOGW("init_module: the teardown thread's name is refused");
    return true;
  }

  void Queue(Teardown::Order& order) {
    const std::lock_guard lock(mutex_);
    // The exit runs the handlers that a library registered as it was loaded before those
    // registered earlier, and a teardown may still be closing that library. One more wait for
    // the queue, registered after them, runs before their handlers do. A closed library's handlers
    // are gone, so only one still open calls for it, such as the instance's own: jobs that open
    // and close libraries between two such ends add none.
    if (SharedLibrary::OpenSinceLastAsked()) {
      if (atexit(AwaitQueuedAtExit) == 0) {
        VX_LOGI("deinit_module: the process waits at exit for the teardown");
      } else {
        VX_LOGE("deinit_module: no wait at exit for the teardown can be registered");
      }
    }
    order.next = nullptr;
    (first_ ? last_->next : first_) = &order;
    last_ = &order;
    ++queued_;
    wake_.notify_one();
  }

  void AwaitQueued() {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = queued_;
    done_.wait(lock, [&] { return carried_out_ >= ticket; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return first_ || stopping_; });
      if (!first_) return;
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
  uint64_t queued_ = 0;
  uint64_t carried_out_ = 0;
  bool stopping_ = false;
  Thread thread_;
};

TeardownThread& TheThread() {
  static TeardownThread thread;
  return thread;
}

void AwaitQueuedAtExit() {
  if (!OnLibraryThread()) TheThread().AwaitQueued();
}

}  // namespace

bool Teardown::Ready() { return TheThread().Start(); }

void Teardown::Queue(Order& order) { TheThread().Queue(order); }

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
