// Threads that take shares of a still detection's batches of windows, the scan's and the eye
// search's, while the detection's own thread takes its share and waits for the rest.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engines/common/function_ref.h"

namespace vxcam::face {

class ScanCrew {
 public:
  // The most chunks of one batch.
  static constexpr int kMaxChunks = 4;

  // Runs `detection` on the caller's thread, with up to threads - 1 others standing by for its
  // batches. A thread that does not start leaves its chunks to the rest.
  static void Run(int threads, FunctionRef<void(ScanCrew* crew)> detection);

  // The detection's thread: calls work(0) ... work(chunks - 1), each once, on the crew's threads
  // and its own, and returns when all have returned. The chunks must write disjoint data and
  // allocate nothing. Without a crew they all run on the caller.
  static void Share(ScanCrew* crew, int chunks, FunctionRef<void(int chunk)> work);

  int threads() const { return threads_; }

 private:
  explicit ScanCrew(int threads) : threads_(threads) {}

  // A ticket holds the batch's number, its count of chunks and the next chunk to be taken, so that
  // a thread can take a chunk only of the batch that it has seen. The number has 48 bits: at a
  // batch a microsecond it would come round after eight years of one detection, so a thread that
  // sleeps through batches never takes a later one for the batch that it saw.
  static constexpr uint64_t Ticket(uint64_t batch, int chunks, int next) {
    return batch << 16 | uint64_t(chunks) << 8 | uint64_t(next);
  }
  static constexpr uint64_t BatchOf(uint64_t ticket) { return ticket >> 16; }
  static constexpr int ChunksOf(uint64_t ticket) { return ticket >> 8 & 0xff; }
  static constexpr int NextOf(uint64_t ticket) { return ticket & 0xff; }

  void Stand();
  void TakeChunks(uint64_t batch);

  const int threads_;
  const FunctionRef<void(int)>* work_ = nullptr;  // of the batch on offer
  std::atomic<uint64_t> ticket_ = 0;
  std::atomic<int> done_ = 0;  // chunks of the batch on offer
  // A thread that finds nothing to do sleeps on these rather than spinning, which would cost the
  // C library's yield as well: a new batch and the detection's end are posted, and the batch's
  // last chunk finished, under the mutex.
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  bool ended_ = false;  // under mutex_
};

}  // namespace vxcam::face
