#include "engines/common/bands.h"

#include <algorithm>
#include <utility>

namespace vxcam {
namespace {

// The crew that RunBands on this thread hands its bands to; none while it runs a round.
thread_local BandCrew* t_crew = nullptr;

}  // namespace

void RunBands(int count, FunctionRef<void(int band)> band) {
  if (t_crew && count > 1) return t_crew->Run(count, band);
  Thread threads[kMaxBands];
  for (int i = 0; i < count; ++i) {
    const bool wants_thread = i < count - 1 && i < kMaxBands;
    if (!wants_thread || !threads[i].Start([band, i] { band(i); })) band(i);
  }
}

BandCrew::BandCrew(int size) : outer_(std::exchange(t_crew, this)) {
  for (int i = 0; i < std::clamp(size, 1, kMaxBands) - 1; ++i) {
    if (!threads_[i].Start([this] { Serve(); })) break;
  }
}

BandCrew::~BandCrew() {
  t_crew = outer_;
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  posted_.notify_all();
}

void BandCrew::Round::Drain() {
  for (int index = next++; index < count; index = next++) band(index);
}

void BandCrew::Run(int count, FunctionRef<void(int band)> band) {
  // Hidden while it is busy, so that bands that run bands of their own cannot re-enter it.
  t_crew = nullptr;
  Round round{band, count};
  std::unique_lock lock(mutex_);
  round_ = &round;
  lock.unlock();
  posted_.notify_all();
  round.Drain();
  lock.lock();
  round_ = nullptr;
  idle_.wait(lock, [this] { return working_ == 0; });
  t_crew = this;
}

void BandCrew::Serve() {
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
