// Threads that sift a walk's windows beside it, a batch at a time, while the walk waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "engines/common/function_ref.h"

namespace vxcam::face {

class SiftCrew {
 public:
  // The most chunks of one batch.
  static constexpr int kMaxChunks = 4;

  // Runs `walk` on the caller's thread, with up to threads - 1 others standing by for its
  // batches. A thread that does not start leaves its chunks to the rest.
  static void Run(int threads, FunctionRef<void(SiftCrew* crew)> walk);

  // The walk's thread: calls sift(0) ... sift(chunks - 1), each once, on the crew's threads and
  // its own, and returns when all have returned. The chunks must write disjoint data. Without a
  // crew they all run on the caller.
  static void Share(SiftCrew* crew, int chunks, FunctionRef<void(int chunk)> sift);

  int threads() const { return threads_; }

 private:
  explicit SiftCrew(int threads) : threads_(threads) {}

  // A ticket holds the batch's number, its count of chunks and the next chunk to be taken, so that
  // a thread can take a chunk only of the batch that it has seen.
  static constexpr uint32_t Ticket(uint32_t batch, int chunks, int next) {
    return batch << 16 | uint32_t(chunks) << 8 | uint32_t(next);
  }
  static constexpr uint32_t BatchOf(uint32_t ticket) { return ticket >> 16; }
  static constexpr int ChunksOf(uint32_t ticket) { return ticket >> 8 & 0xff; }
  static constexpr int NextOf(uint32_t ticket) { return ticket & 0xff; }

  void Stand();
  void TakeChunks(uint32_t batch);

  const int threads_;
  const FunctionRef<void(int)>* sift_ = nullptr;  // of the batch on offer
  std::atomic<uint32_t> ticket_ = 0;
  std::atomic<int> done_ = 0;  // chunks of the batch on offer
  std::atomic<bool> ended_ = false;
};

}  // namespace vxcam::face
