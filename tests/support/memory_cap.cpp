#include "tests/support/memory_cap.h"

#include "tests/support/running_test.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#ifdef VXCAM_TEST_SANITIZED
// The sanitizers' own count of what the program's allocations hold, without what they quarantine.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vxcam::test {
namespace {

class HeldWatch {
 public:
  explicit HeldWatch(uint64_t cap) : cap_(cap), thread_([this] { Watch(); }) {}

  ~HeldWatch() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

 private:
  static constexpr std::chrono::milliseconds kPeriod{20};

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, kPeriod, [&] { return ended_; })) {
      const uint64_t held = HeldBytes();
      if (held <= cap_) continue;
      char test[512];
      CopyRunningTestName(test, sizeof(test));
      std::fprintf(stderr, "%s: the program's allocations, %llu MiB, passed its cap of %llu MiB\n",
                   test, static_cast<unsigned long long>(held / kMiB),
                   static_cast<unsigned long long>(cap_ / kMiB));
      std::fflush(stderr);
      std::abort();
    }
  }

  const uint64_t cap_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::thread thread_;  // last, as it reads the others
};

class CappedMemory : public testing::Environment {
 public:
  explicit CappedMemory(MemoryCap cap) : cap_(cap) {}

  void SetUp() override {
    if (kHeldCap) {
#ifdef VXCAM_TESTS_EMULATED
      watch_.emplace(cap_.emulated_bytes);
#else
      watch_.emplace(cap_.sanitized_bytes);
#endif
      return;
    }
    // glibc reserves 64 MiB of address space for each heap that a thread may take, up to eight a
    // core: on a machine of 15 cores the service's tests spanned some 2 GiB of it, against 293 MiB
    // with four heaps, and so a cap there would weigh the machine's cores rather than the tests.
    mallopt(M_ARENA_MAX, kHeaps);
    rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
      // In 64 bits: a 32-bit rlim_t cannot hold a cap of 4 GiB, and an unlimited one is its
      // largest value, so the least of the three fits it.
      limit.rlim_cur = rlim_t(std::min<uint64_t>(
          {cap_.address_bytes, uint64_t{limit.rlim_cur}, uint64_t{limit.rlim_max}}));
      if (setrlimit(RLIMIT_AS, &limit) == 0) return;
    }
    ADD_FAILURE() << "the cap on the program's address space could not be set";
  }

  void TearDown() override { watch_.reset(); }

 private:
  static constexpr int kHeaps = 4;

  const MemoryCap cap_;
  std::optional<HeldWatch> watch_;
};

}  // namespace

// It allocates nothing, so that it neither meets a failing heap that a test has armed nor counts
// among its allocations.
uint64_t HeldBytes() {
#ifdef VXCAM_TEST_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = mallinfo2();
  return uint64_t{heap.uordblks} + heap.hblkhd;  // in the heaps, and mapped for large blocks
#endif
}

bool CapMemory(MemoryCap cap) {
  testing::AddGlobalTestEnvironment(new CappedMemory(cap));
  return true;
}

}  // namespace vxcam::test
