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
// the cap is on resident memory instead: a watch reads it every few milliseconds and ends the
// program, naming the test that runs, once it passes. The emulator's own resident memory, its
// guest's among it, is several times a sanitizer's, and so is capped apart.
#if defined(VXCAM_TEST_SANITIZED) || defined(VXCAM_TESTS_EMULATED)
inline constexpr bool kResidentCap = true;
#else
inline constexpr bool kResidentCap = false;
#endif

struct MemoryCap {
  uint64_t address_bytes;   // in a plain build
  uint64_t resident_bytes;  // under a sanitizer
  uint64_t emulated_bytes;  // resident, under the emulator
};

// Applies `cap` as the program's tests begin, and ends the watch as they end. Call it once, from
// the initializer of a constant at namespace scope in one of the program's files:
//
//   const bool kMemoryCapped = CapMemory({.address_bytes = ..., ...});
bool CapMemory(MemoryCap cap);

}  // namespace vxcam::test
