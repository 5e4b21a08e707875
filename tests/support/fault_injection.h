// Makes one call to the system fail, in code that is linked into the test program.
#pragma once

namespace vxcam::test {

enum class Fault {
  kAllocation,   // malloc, calloc, new (std::nothrow)
  kThreadStart,  // pthread_create
};

// While it lives, the nth such call (from 0, on any thread) fails. One at a time.
class ScopedFault {
 public:
  ScopedFault(Fault fault, int nth);
  ScopedFault(const ScopedFault&) = delete;
  ~ScopedFault();

  // False when fewer calls were made: the end of a loop over n.
  bool struck() const;
};

}  // namespace vxcam::test
