#include "engines/common/crew.h"

#include <algorithm>

namespace vxcam {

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
  posted_.notify_all();
}

void Crew::Round::Drain() {
  for (int index = next++; index < count; index = next++) task(index);
}

void Crew::Run(int count, FunctionRef<void(int)> task) {
  Round round{task, count};
  std::unique_lock lock(mutex_);
  round_ = &round;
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
