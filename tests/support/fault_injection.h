// Makes one call to the system fail, in code that is linked into the test program.
#pragma once

#include <cstdint>

namespace vxcam::test {

enum class Fault {
  kAllocation,   // malloc, calloc, new (std::nothrow)
  kThreadStart,  // pthread_create
};

// Whose calls count.
enum class Callers { kAnyThread, kThisThread };

// While it lives, the nth such call (from 0) fails. One at a time.
class ScopedFault {
 public:
  ScopedFault(Fault fault, int nth, Callers callers = Callers::kAnyThread);
  ScopedFault(const ScopedFault&) = delete;
  ~ScopedFault();

  // False when fewer calls were made: the end of a loop over n.
  bool struck() const;
};

// While it lives, each such call (on any thread) fails by a chance of `per_million` in a million,
// drawn from `seed` and the call's number: memory that runs short now and then. Not together with a
// ScopedFault.
class ScopedFaultRate {
 public:
  ScopedFaultRate(Fault fault, int per_million, uint32_t seed);
  ScopedFaultRate(const ScopedFaultRate&) = delete;
  ~ScopedFaultRate();

  int failures() const;  // so far
};

}  // namespace vxcam::test
