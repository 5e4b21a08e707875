#include "engines/face/detector/scan_crew.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "engines/common/bands.h"

namespace vxcam::face {

// The detection runs on the caller's thread, in whichever band that thread comes to first: its
// own, one whose thread did not start, or one that a BandCrew of the caller's hands it. Every other
// thread stands by until the detection ends, so none waits for a band that it would run itself.
// Each member of a kept crew stands by in one band at most, so with a band for every member one is
// always left to the caller.
void ScanCrew::Run(int threads, FunctionRef<void(ScanCrew* crew)> detection) {
  if (threads <= 1) return detection(nullptr);
  ScanCrew crew(threads);
  const std::thread::id caller = std::this_thread::get_id();
  bool detected = false;  // the caller's alone
  RunBands(std::max(threads, KeptCrewSize()), [&](int) {
    if (std::this_thread::get_id() != caller) return crew.Stand();
    if (std::exchange(detected, true)) return;
    detection(&crew);
    {
      const std::lock_guard lock(crew.mutex_);
      crew.ended_ = true;
    }
    crew.posted_.notify_all();
  });
}

void ScanCrew::Share(ScanCrew* crew, int chunks, FunctionRef<void(int chunk)> work) {
  if (!crew || chunks <= 1) {
    for (int chunk = 0; chunk < chunks; ++chunk) work(chunk);
    return;
  }
  crew->work_ = &work;
  crew->done_.store(0, std::memory_order_relaxed);
  const uint64_t batch = BatchOf(crew->ticket_.load(std::memory_order_relaxed)) + 1;
  {
    const std::lock_guard lock(crew->mutex_);
    crew->ticket_.store(Ticket(batch, chunks, 0), std::memory_order_release);
  }
  crew->posted_.notify_all();
  crew->TakeChunks(batch);
  std::unique_lock lock(crew->mutex_);
  crew->finished_.wait(lock, [&] { return crew->done_.load(std::memory_order_acquire) == chunks; });
}

// Sleeps until a batch is on offer, and takes what is left of it. A thread that starts late may
// find a batch that has been taken already, or the detection's end.
void ScanCrew::Stand() {
  uint64_t seen = 0;  // no batch
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      posted_.wait(
          lock, [&] { return ended_ || BatchOf(ticket_.load(std::memory_order_acquire)) != seen; });
      if (ended_) return;
      seen = BatchOf(ticket_.load(std::memory_order_relaxed));
    }
    TakeChunks(seen);
  }
}

void ScanCrew::TakeChunks(uint64_t batch) {
  uint64_t ticket = ticket_.load(std::memory_order_acquire);
  while (BatchOf(ticket) == batch && NextOf(ticket) < ChunksOf(ticket)) {
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) continue;
    (*work_)(NextOf(ticket));
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == ChunksOf(ticket)) {
      { const std::lock_guard lock(mutex_); }
      finished_.notify_one();
    }
    ticket = ticket_.load(std::memory_order_acquire);
  }
}

}  // namespace vxcam::face
