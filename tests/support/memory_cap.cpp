#include "tests/support/memory_cap.h"

#include "tests/support/running_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace vxcam::test {
namespace {

// The resident memory of this process, or 0 where it cannot be read. It allocates nothing, so that
// it neither meets a failing heap that a test has armed nor counts among its allocations.
uint64_t ResidentBytes() {
  const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[128];
  const ssize_t length = read(file, text, sizeof(text) - 1);
  close(file);
  if (length <= 0) return 0;
  text[length] = '\0';
  char* rest = nullptr;
  std::strtoull(text, &rest, 10);  // the size, then the resident pages
  return std::strtoull(rest, nullptr, 10) * uint64_t(sysconf(_SC_PAGESIZE));
}

class ResidentWatch {
 public:
  explicit ResidentWatch(uint64_t cap) : cap_(cap), thread_([this] { Watch(); }) {}

  ~ResidentWatch() {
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
      const uint64_t resident = ResidentBytes();
      if (resident <= cap_) continue;
      char test[512];
      CopyRunningTestName(test, sizeof(test));
      std::fprintf(stderr,
                   "%s: the program's resident memory, %llu MiB, passed its cap of %llu MiB\n",
                   test, static_cast<unsigned long long>(resident / kMiB),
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
    if (kResidentCap) {
#ifdef VXCAM_TESTS_EMULATED
      watch_.emplace(cap_.emulated_bytes);
#else
      watch_.emplace(cap_.resident_bytes);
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
  std::optional<ResidentWatch> watch_;
};

}  // namespace

bool CapMemory(MemoryCap cap) {
  testing::AddGlobalTestEnvironment(new CappedMemory(cap));
  return true;
}

}  // namespace vxcam::test
