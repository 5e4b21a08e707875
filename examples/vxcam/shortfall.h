// Why the library's work failed where its modules do not say: for want of memory, or of threads.
#pragma once

#include <cstddef>

namespace vxcam::example {

enum class Shortfall {
  kNone,
  kMemory,
  kThreads,  // the limit on processes and threads (ulimit -u, or the system's) is reached
};

// What keeps the process from starting `threads` threads (up to 16), as the library starts them,
// and mapping `bytes` beside them. Asked once the library's modules are gone, and their memory and
// threads with them: work that failed for want of either needed more than there is then, so a lack
// found here is its cause. Work that needs more than it asks for may have lacked it unseen.
Shortfall FindShortfall(int threads, size_t bytes);

// How vxcam says that threads were short: "the limit on processes and threads (ulimit -u) is
// reached".
extern const char* const kThreadLimitReached;

}  // namespace vxcam::example
