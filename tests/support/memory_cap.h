// A cap on a test program's own memory, so that a fault that lets it grow (a service that admits
// more than its limits, a queue without end) fails that program at once, rather than starve every
// other program on the machine until the system ends one.
#pragma once

#include <cstdint>

namespace vxcam::test {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VXCAM_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VXCAM_TEST_SANITIZED 1
#endif
#endif

// In a plain build on the machine itself the cap is a limit on the address space (RLIMIT_AS), past
// which allocations fail, and malloc keeps four heaps for the program's threads. The sanitizers
// reserve terabytes of address space, and an emulator keeps no such limit for its guest, so there
// the cap is on the bytes that the program's allocations hold, as its allocator counts them: a
// watch reads them every few milliseconds and ends the program, naming the test that runs, once
// they pass it. Not on resident memory: a sanitizer's allocator keeps what it quarantines and what
// its size classes once held, which varies from run to run, and an emulator keeps some of its own
// for every thread that the program has ever started.
#if defined(VXCAM_TEST_SANITIZED) || defined(VXCAM_TESTS_EMULATED)
inline constexpr bool kHeldCap = true;
#else
inline constexpr bool kHeldCap = false;
#endif

struct MemoryCap {
  uint64_t address_bytes;    // in a plain build
  uint64_t sanitized_bytes;  // held by allocations, under a sanitizer
  uint64_t emulated_bytes;   // held by allocations, under the emulator
};

// What the watch counts: the bytes that the program's allocations hold, as its allocator has them.
uint64_t HeldBytes();

// Applies `cap` as the program's tests begin, and ends the watch as they end. Call it once, from
// the initializer of a constant at namespace scope in one of the program's files:
//
//   const bool kMemoryCapped = CapMemory({.address_bytes = ..., ...});
bool CapMemory(MemoryCap cap);

}  // namespace vxcam::test
