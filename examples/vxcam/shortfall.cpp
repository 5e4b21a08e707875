#include "examples/vxcam/shortfall.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "vxcam/camera_module.h"

namespace vxcam::example {
namespace {

constexpr int kMostThreads = 16;
// The stack that every thread of the library's is given, whatever the caller's limit on its stack.
constexpr size_t kLibraryStackBytes = kCameraThreadStackBytes;

// Mapped but never touched, so that it costs address space and commitment, not pages.
void* Map(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

const char* const kThreadLimitReached = "the limit on processes and threads (ulimit -u) is reached";

Shortfall FindShortfall(int threads, size_t bytes) {
  threads = std::clamp(threads, 0, kMostThreads);
  // Each thread is started on a stack mapped here, so that memory for the stacks is weighed apart
  // from the threads themselves: given its stack, a thread fails to start only where the limit on
  // threads lets no more run. Nothing is kept on the heap, which may be what is short.
  const size_t stack_size = kLibraryStackBytes;
  std::array<void*, kMostThreads> stacks = {};
  std::array<pthread_t, kMostThreads> started;
  int mapped = 0, count = 0;
  while (mapped < threads && (stacks[mapped] = Map(stack_size))) ++mapped;
  Shortfall shortfall = mapped < threads ? Shortfall::kMemory : Shortfall::kNone;
  // Each thread waits at the gate, so that all of them, and the mapping, exist at once.
  std::mutex gate;
  gate.lock();
  const auto wait = [](void* closed) -> void* {
    const std::lock_guard passed(*static_cast<std::mutex*>(closed));
    return nullptr;
  };
  pthread_attr_t attributes;
  if (shortfall == Shortfall::kNone && pthread_attr_init(&attributes) == 0) {
    // A thread given its stack still takes a little memory of its own, whose lack pthread_create
    // says as it says the limit on threads: one that starts when asked once more lacked memory.
    bool started_again = false;
    while (count < threads && pthread_attr_setstack(&attributes, stacks[count], stack_size) == 0) {
      if (pthread_create(&started[count], &attributes, wait, &gate) != 0) {
        if (pthread_create(&started[count], &attributes, wait, &gate) != 0) break;
        started_again = true;
      }
      ++count;
    }
    pthread_attr_destroy(&attributes);
    if (count < threads) shortfall = Shortfall::kThreads;
    if (count == threads && started_again) shortfall = Shortfall::kMemory;
  }
  if (shortfall == Shortfall::kNone && bytes > 0) {
    void* block = Map(bytes);
    if (!block) shortfall = Shortfall::kMemory;
    if (block) munmap(block, bytes);
  }
  gate.unlock();
  for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
  for (int i = 0; i < mapped; ++i) munmap(stacks[i], stack_size);
  return shortfall;
}

}  // namespace vxcam::example
