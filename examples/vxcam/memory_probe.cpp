#include "examples/vxcam/memory_probe.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace vxcam::example {

bool ShortOfMemory(int threads, size_t bytes) {
  std::array<pthread_t, 16> started;  // not on the heap, which may be what is short
  threads = std::clamp(threads, 0, int(started.size()));
  int count = 0;
  // Each thread waits at the gate, so that all of them, and the mapping, exist at once.
  std::mutex gate;
  gate.lock();
  const auto wait = [](void* closed) -> void* {
    const std::lock_guard passed(*static_cast<std::mutex*>(closed));
    return nullptr;
  };
  while (count < threads && pthread_create(&started[count], nullptr, wait, &gate) == 0) ++count;
  bool short_of_memory = count < threads;
  if (!short_of_memory && bytes > 0) {
    // Mapped but never touched, so that it costs address space and commitment, not pages.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    short_of_memory = block == MAP_FAILED;
    if (!short_of_memory) munmap(block, bytes);
  }
  gate.unlock();
  for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
  return short_of_memory;
}

}  // namespace vxcam::example
