#include "framework/core/working_memory.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "framework/core/never_destroyed.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "CAMERA_MEMORY";

int64_t Now() { return SystemTime(Clock::kMonotonic); }

// The one kept block, and the watch that gives it back when it has waited too long. The keeper is
// never destroyed, so that an instance that ends after the library's exit handlers still finds it;
// Close, at those handlers, gives the block back and ends the watch.
class Keeper {
 public:
  static Keeper& Get() {
    static NeverDestroyed<Keeper> keeper;
    return keeper.get();
  }

  void* Take(size_t bytes) {
    std::unique_lock lock(mutex_);
    if (kept_ && kept_bytes_ == bytes) return std::exchange(kept_, nullptr);
    void* other = std::exchange(kept_, nullptr);
    lock.unlock();
    std::free(other);
    return std::malloc(bytes);
  }

  void Keep(void* block, size_t bytes) {
    std::unique_lock lock(mutex_);
    if (closed_ || users_ == 0 || !Watch()) {
      lock.unlock();
      return std::free(block);
    }
    void* older = std::exchange(kept_, block);
    kept_bytes_ = bytes;
    kept_at_ = Now();
    lock.unlock();
    changed_.notify_all();
    std::free(older);
  }

  void AddUser() {
    const std::lock_guard lock(mutex_);
    ++users_;
  }

  void RemoveUser() {
    std::unique_lock lock(mutex_);
    if (--users_ > 0) return;
    void* kept = std::exchange(kept_, nullptr);
    // No thread of the keeper's outlives the last user, so that a host that ends its instances
    // finds every thread that they started gone, and can start as many again.
    EndWatch(lock);
    lock.unlock();
    std::free(kept);
  }

  size_t KeptBytes() {
    const std::lock_guard lock(mutex_);
    return kept_ ? kept_bytes_ : 0;
  }

  bool AwaitNoneKept(int64_t nanos) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::nanoseconds(nanos), [this] { return !kept_; });
  }

  void Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    void* kept = std::exchange(kept_, nullptr);
    EndWatch(lock);
    lock.unlock();
    std::free(kept);
  }

 private:
  // Whether the watch runs, starting it where it has ended. Under the lock.
  bool Watch() {
    if (watching_) return true;
    watch_.Join();  // it has left the lock for good
    watching_ = watch_.Start([this] { WatchKept(); });
    watch_owner_ = getpid();
    if (watching_ && !watch_.SetName(kWorkingMemoryWatchName)) VX_LOGW("its watch keeps no name");
    return watching_;
  }

  void WatchKept() {
    std::unique_lock lock(mutex_);
    while (kept_) {
      const int64_t waited = Now() - kept_at_;
      if (waited >= kWorkingMemoryIdleNanos) {
        void* kept = std::exchange(kept_, nullptr);
        lock.unlock();
        std::free(kept);
        changed_.notify_all();
        lock.lock();
        continue;
      }
      changed_.wait_for(lock, std::chrono::nanoseconds(kWorkingMemoryIdleNanos - waited));
    }
    watching_ = false;
    changed_.notify_all();
  }

  // Once nothing is kept: waits for the watch to leave the lock for good, and joins it. A child
  // forked since the watch began has no such thread.
  void EndWatch(std::unique_lock<std::mutex>& lock) {
    changed_.notify_all();
    if (watch_owner_ != getpid()) return;
    changed_.wait(lock, [this] { return !watching_; });
    watch_.Join();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  void* kept_ = nullptr;
  size_t kept_bytes_ = 0;
  int64_t kept_at_ = 0;
  int users_ = 0;
  bool closed_ = false;
  bool watching_ = false;
  Thread watch_;
  pid_t watch_owner_ = 0;
};

struct CloseAtExit {
  ~CloseAtExit() { Keeper::Get().Close(); }
} close_at_exit;

}  // namespace

WorkingMemory WorkingMemory::Take(size_t bytes) {
  void* block = Keeper::Get().Take(bytes);
  return block ? WorkingMemory(block, bytes) : WorkingMemory();
}

size_t WorkingMemory::KeptBytes() { return Keeper::Get().KeptBytes(); }

bool WorkingMemory::AwaitNoneKept(int64_t nanos) { return Keeper::Get().AwaitNoneKept(nanos); }

WorkingMemory& WorkingMemory::operator=(WorkingMemory&& other) noexcept {
  if (this == &other) return *this;
  Keep();
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

void WorkingMemory::Keep() {
  if (data_) Keeper::Get().Keep(std::exchange(data_, nullptr), std::exchange(size_, 0));
}

WorkingMemoryUser::WorkingMemoryUser() { Keeper::Get().AddUser(); }
WorkingMemoryUser::~WorkingMemoryUser() { Keeper::Get().RemoveUser(); }

}  // namespace vxcam
