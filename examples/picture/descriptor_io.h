// Reading and writing a descriptor that may be non-blocking, as a parent may leave a pipe: where it
// has nothing yet, or no room, the caller waits for it rather than failing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vxcam {

// Reads up to `size` bytes into `to`: at least one, or 0 at the end of the data; -1 with errno set
// where reading fails.
ssize_t ReadWaiting(int descriptor, void* to, size_t size);

// Writes every byte where the descriptor is at, in pieces of at most 64 KiB, so that a signal is
// handled within a piece's time, or returns false with errno set; `written`, when
// given, receives the count of bytes written either way. Where a write into a regular file or a
// block device reports a failure, that count is what the file shows that it took, read back where
// the failed piece would lie, as a file system may report a failure of a write that it did, in
// whole or in part, and leave the descriptor where it stood: it may then be every byte, though the
// result is false. A file that cannot be read back is taken to hold what the reports said. A pipe
// or socket whose reader has left fails with EPIPE, and the SIGPIPE that it raised is taken away
// unseen, for the caller to say.
bool WriteWhole(int descriptor, std::span<const uint8_t> bytes, size_t* written = nullptr);

// WriteWhole, with `descriptor` watched meanwhile as the stream whose new content `bytes` are, so
// that an ending signal says what of it went in (WatchStream).
bool WriteWatched(int descriptor, std::span<const uint8_t> bytes, size_t* written = nullptr);

// How many of the first of `bytes` the file open for reading as `reader` holds from byte `at`:
// where a file system does not keep what a write tells, the file, read back, is what says what it
// took. Nothing is allocated.
size_t SameBytes(int reader, off_t at, std::span<const uint8_t> bytes);

// Flushes what was written to `descriptor`'s file to its disk: false, with errno set, where the
// system says that it could not. A file that its filesystem cannot flush, as a pseudo-file, has
// nothing to flush.
bool Flushed(int descriptor);

// Whether `size` bytes written into a regular file from byte `offset` stay within the limit on a
// file's size (ulimit -f), past which a write fails with EFBIG, or ends the program by SIGXFSZ.
// Where they do not, errno is EFBIG and `why` says so, with the limit.
bool FitsSizeLimit(uint64_t offset, size_t size, std::string* why);

}  // namespace vxcam
