#include "examples/picture/descriptor_io.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "examples/picture/ending_signals.h"
#include "examples/picture/signals_held.h"

namespace vxcam {
namespace {

// Waits until `descriptor` is ready for `events`, or has failed or been closed at the other end,
// which the next read or write then tells. False with errno set where it cannot wait.
bool WaitFor(int descriptor, short events) {
  pollfd watched = {.fd = descriptor, .events = events, .revents = 0};
  while (poll(&watched, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool NotReady(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// What one write takes at most: a signal that comes as a regular file is written is handled only
// once the write returns, so a smaller piece lets it act sooner, where a slow filesystem may take
// seconds for the whole content.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

ssize_t ReadWaiting(int descriptor, void* to, size_t size) {
  for (;;) {
    const ssize_t read_now = read(descriptor, to, size);
    if (read_now >= 0) return read_now;
    if (errno == EINTR) continue;
    if (!NotReady(errno) || !WaitFor(descriptor, POLLIN)) return -1;
  }
}

bool WriteWhole(int descriptor, std::span<const uint8_t> bytes, size_t* written) {
  SignalsHeld held = SignalsHeld::BrokenPipe();
  const size_t size = bytes.size();
  bool whole = true;
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), std::min(bytes.size(), kPiece));
    if (put > 0) {
      Wrote(descriptor, size_t(put));
      bytes = bytes.subspan(size_t(put));
    } else if (put == 0) {
      // A write that takes nothing of a non-empty buffer would be tried without end.
      errno = EIO;
      whole = false;
      break;
    } else if (errno != EINTR && (!NotReady(errno) || !WaitFor(descriptor, POLLOUT))) {
      whole = false;
      break;
    }
  }
  if (!whole && errno == EPIPE) held.Raised(SIGPIPE);
  if (written) *written = size - bytes.size();
  return whole;
}

bool WriteWatched(int descriptor, std::span<const uint8_t> bytes, size_t* written) {
  WatchStream(descriptor, bytes.size());
  const bool whole = WriteWhole(descriptor, bytes, written);
  WatchStream(-1);
  return whole;
}

bool Flushed(int descriptor) { return fdatasync(descriptor) == 0 || errno == EINVAL; }

bool FitsSizeLimit(uint64_t offset, size_t size, std::string* why) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      offset + size <= limit.rlim_cur)
    return true;
  *why = std::string(std::strerror(EFBIG)) + ": " + std::to_string(size) + " bytes" +
         (offset > 0 ? " from byte " + std::to_string(offset) : "") + " would pass the limit of " +
         std::to_string(limit.rlim_cur) + " bytes on a file's size";
  errno = EFBIG;
  return false;
}

}  // namespace vxcam
