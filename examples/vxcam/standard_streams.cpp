#include "examples/vxcam/standard_streams.h"

#include <fcntl.h>

#include <cerrno>

namespace vxcam::example {
namespace {

bool closed_at_start[3] = {};

// Fills each closed standard descriptor with one that only holds a place (O_PATH), which reading or
// writing refuses. open gives the lowest free number, so they are filled in turn.
void HoldClosedStandardDescriptors(int, char**, char**) {
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    int held = open("/dev/null", O_PATH);
    if (held < 0) held = open("/", O_PATH);
    closed_at_start[descriptor] = held == descriptor;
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
