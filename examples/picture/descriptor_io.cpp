#include "examples/picture/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// Where a write into a regular file or a block device, from its offset or, appending, at its end,
// starts: -1 for anything else, which keeps no place of what it took.
off_t Reached(int descriptor) {
  struct stat kind;
  if (fstat(descriptor, &kind) != 0 || !(S_ISREG(kind.st_mode) || S_ISBLK(kind.st_mode))) return -1;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return -1;
  return flags & O_APPEND ? (S_ISREG(kind.st_mode) ? kind.st_size : -1)
                          : lseek(descriptor, 0, SEEK_CUR);
}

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
  const off_t start = Reached(descriptor);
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
  // A file system may report a failure of a write that it did, as a network one may one that it
  // retried, or one of a cluster after it has written the one before: the file, and not the
  // report, says how much of the failed piece it took. It is read through a descriptor of its own,
  // as the one written may be open for writing only.
  if (!whole && start >= 0) {
    const int cause = errno;
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", descriptor);
    if (const int reader = open(own, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); reader >= 0) {
      const off_t at = start + off_t(size - bytes.size());
      bytes = bytes.subspan(SameBytes(reader, at, bytes.first(std::min(bytes.size(), kPiece))));
      close(reader);
    }
    errno = cause;
  }
  if (written) *written = size - bytes.size();
  return whole;
}

bool WriteWatched(int descriptor, std::span<const uint8_t> bytes, size_t* written) {
  WatchStream(descriptor, bytes.size());
  const bool whole = WriteWhole(descriptor, bytes, written);
  WatchStream(-1);
  return whole;
}

size_t SameBytes(int reader, off_t at, std::span<const uint8_t> bytes) {
  uint8_t shown[4096];
  size_t same = 0;
  while (same < bytes.size()) {
    const ssize_t read_now =
        pread(reader, shown, std::min(sizeof shown, bytes.size() - same), at + off_t(same));
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) break;
    const auto [differs, _] = std::mismatch(shown, shown + read_now, bytes.begin() + same);
    same += size_t(differs - shown);
    if (differs != shown + read_now) break;
  }
  return same;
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
