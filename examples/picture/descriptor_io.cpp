#include "examples/picture/descriptor_io.h"

#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

ssize_t ReadWaiting(int descriptor, void* to, size_t size) {
  for (;;) {
    const ssize_t read_now = read(descriptor, to, size);
    if (read_now >= 0) return read_now;
    if (errno == EINTR) continue;
    if (!NotReady(errno) || !WaitFor(descriptor, POLLIN)) return -1;
  }
}

BrokenPipeHeld::BrokenPipeHeld() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before_);
}

BrokenPipeHeld::~BrokenPipeHeld() {
  const int cause = errno;
  // Only where SIGPIPE was not held already, as then it is the holder outside this one that takes
  // what was raised. A write to a pipe or socket whose reader has left raises it as sent by this
  // process itself; any other sender's, as one from another program, comes once it is let through.
  bool sent_by_another = false;
  if (!sigismember(&before_, SIGPIPE)) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now = {};
    siginfo_t info;
    for (int taken; (taken = sigtimedwait(&pipe, &info, &now)) >= 0 || errno == EINTR;) {
      if (taken >= 0 && (info.si_code != SI_USER || info.si_pid != getpid()))
        sent_by_another = true;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  if (sent_by_another) raise(SIGPIPE);
  errno = cause;
}

bool WriteWhole(int descriptor, std::span<const uint8_t> bytes, size_t* written) {
  BrokenPipeHeld held;
  const size_t size = bytes.size();
  bool whole = true;
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put > 0) {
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
  if (written) *written = size - bytes.size();
  return whole;
}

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
