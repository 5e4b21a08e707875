// Whether the library's work failed for want of memory, which its modules do not say.
#pragma once

#include <cstddef>

namespace vxcam::example {

// Whether the process could not now start `threads` threads (up to 16), as the library starts them,
// and map `bytes` beside them. Asked once the library's modules are gone, and their memory with
// them: work that failed for want of memory needed more than there is then, so a lack found here is
// its cause. Work that needs more than it asks for may have lacked memory unseen.
bool ShortOfMemory(int threads, size_t bytes);

}  // namespace vxcam::example
