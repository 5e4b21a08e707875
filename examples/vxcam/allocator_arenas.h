// How the C library's allocator is kept within a limit on the process's address space.
#pragma once

namespace vxcam::example {

// Where a limit bounds the process's address space or data (ulimit -v, ulimit -d), keeps the
// allocator to one arena for all threads, so that vxcam runs under any limit at which its work
// fits: each thread that allocates would otherwise reserve an arena of its own (64 MiB of address
// space on a 64-bit system), and how many there are would hang on the threads' timing, so that a
// run which fits under a limit might not fit under a larger one. Without a limit each thread keeps
// its own, which spares them waiting on one another. As main starts, before any thread.
void KeepArenasWithinAddressLimit();

}  // namespace vxcam::example
