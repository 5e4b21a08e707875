#include "examples/vxcam/standard_streams.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vxcam::example {
namespace {

bool closed_at_start[3] = {};

// Holds the closed `descriptor` with one that only holds a place (O_PATH), which reading or writing
// refuses, on a socket that nothing else has open: so a name of the closed stream, as /dev/stderr,
// opens nothing either, where on /dev/null it would take what is written there. Without /proc, it
// holds /dev/null.
bool HoldPlace(int descriptor) {
  int held = -1;
  if (const int socket_held = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); socket_held >= 0) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", socket_held);
    held = open(path, O_PATH);
    close(socket_held);
  }
  if (held < 0) held = open("/dev/null", O_PATH);
  if (held < 0) held = open("/", O_PATH);
  if (held < 0 || held == descriptor) return held == descriptor;
  const bool moved = dup2(held, descriptor) == descriptor;
  close(held);
  return moved;
}

// Fills each closed standard descriptor in turn.
void HoldClosedStandardDescriptors(int, char**, char**) {
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    closed_at_start[descriptor] = HoldPlace(descriptor);
  }
}

// Run before the constructors of the program and of the libraries that it loads, any of which may
// open a file.
[[gnu::used, gnu::section(".preinit_array")]] void (*const hold_closed_standard_descriptors)(
    int, char**, char**) = HoldClosedStandardDescriptors;

}  // namespace

bool ClosedAtStart(int descriptor) {
  return descriptor >= 0 && descriptor < 3 && closed_at_start[descriptor];
}

}  // namespace vxcam::example
