// Reading and writing a descriptor that may be non-blocking, as a parent may leave a pipe: where it
// has nothing yet, or no room, the caller waits for it rather than failing.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vxcam {

// Reads up to `size` bytes into `to`: at least one, or 0 at the end of the data; -1 with errno set
// where reading fails.
ssize_t ReadWaiting(int descriptor, void* to, size_t size);

// Writes every byte where the descriptor is at, or returns false with errno set; `written`, when
// given, receives the count of bytes written either way. A pipe or socket whose reader has left
// fails with EPIPE (see BrokenPipeHeld).
bool WriteWhole(int descriptor, std::span<const uint8_t> bytes, size_t* written = nullptr);

// Holds SIGPIPE off this thread while it lives, so that a write to a pipe or socket whose reader
// has left fails with EPIPE, for the caller to say, rather than ending the program unsaid. The
// SIGPIPE that such a write raised is taken away unseen as this ends; one sent by another program
// meanwhile still comes then. The threads started meanwhile keep SIGPIPE held for good, so that
// their writes fail so too, and what those raise stays theirs.
class BrokenPipeHeld {
 public:
  BrokenPipeHeld();
  ~BrokenPipeHeld();
  BrokenPipeHeld(const BrokenPipeHeld&) = delete;
  BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

 private:
  sigset_t before_;
};

// Whether `size` bytes written into a regular file from byte `offset` stay within the limit on a
// file's size (ulimit -f), past which a write fails with EFBIG, or ends the program by SIGXFSZ.
// Where they do not, errno is EFBIG and `why` says so, with the limit.
bool FitsSizeLimit(uint64_t offset, size_t size, std::string* why);

}  // namespace vxcam
