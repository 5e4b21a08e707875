// The standard streams that vxcam's caller left closed, as a daemon or a script may leave them.
#pragma once

namespace vxcam::example {

// Whether standard input, output or error (0, 1 or 2) was closed as vxcam started. Each that was
// is held, before anything else of the program or its libraries runs, by a descriptor that reads
// and writes nothing: so no file that vxcam or the library opens takes its number, and what is
// said to it fails with EBADF, as it would have, rather than landing in that file.
bool ClosedAtStart(int descriptor);

}  // namespace vxcam::example
