#include "engines/common/crew.h"

#include <algorithm>
#include <chrono>

namespace vxcam {
namespace {

// How long a member that has finished a round stays awake for the next.
constexpr auto kAwakeWait = std::chrono::microseconds(50);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void Crew::AwaitPost(uint32_t seen) const {
  const auto until = std::chrono::steady_clock::now() + kAwakeWait;
  while (posts_.load(std::memory_order_acquire) == seen) {
    for (int i = 0; i < 64; ++i) Relax();
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

Crew::Crew(int size, void (*on_start)()) : size_(std::clamp(size, 1, kMaxBands)) {
  const auto member = [this, on_start] {
    if (on_start) on_start();
    Serve();
  };
  for (int i = 0; i < size_ - 1; ++i) {
    if (!threads_[i].Start(member)) break;
  }
}

Crew::~Crew() {
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  posts_.fetch_add(1, std::memory_order_release);
  posted_.notify_all();
}

void Crew::Round::Drain() {
  for (int index = next++; index < count; index = next++) task(index);
}

void Crew::Run(int count, FunctionRef<void(int)> task) {
  Round round{task, count};
  std::unique_lock lock(mutex_);
  round_ = &round;
  posts_.fetch_add(1, std::memory_order_release);
  lock.unlock();
  posted_.notify_all();
  round.Drain();
  lock.lock();
  round_ = nullptr;
  idle_.wait(lock, [this] { return working_ == 0; });
}

void Crew::Serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!stopping_ && !round_) {
      // A job's rounds mostly follow one another within microseconds: a member that waits a
      // moment awake takes the next one at once, where one woken from sleep would find it drained.
      const uint32_t seen = posts_.load(std::memory_order_relaxed);
      lock.unlock();
      AwaitPost(seen);
      lock.lock();
    }
    posted_.wait(lock, [this] { return stopping_ || round_; });
    if (stopping_) return;
    Round* const round = round_;
    ++working_;
    lock.unlock();
    round->Drain();
    lock.lock();
    round_ = nullptr;
    if (--working_ == 0) idle_.notify_one();
  }
}

}  // namespace vxcam
