#include "examples/vxcam/own_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vxcam::example {
namespace {

// Gives descriptor 2 what `instead` has open, and closes that; where there is nothing, it holds a
// place that takes nothing, so that what is said there fails unseen.
void PutInPlaceOfStandardError(int instead) {
  if (instead < 0) instead = open("/", O_PATH | O_CLOEXEC);
  if (instead < 0) return;
  dup2(instead, STDERR_FILENO);
  close(instead);
}

// Whether what is said through `descriptor` would land among the output's bytes. The null device
// keeps none of them, so a caller that sends both there, as 2>/dev/null -o /dev/null does, still
// has vxcam's notes and failures where it sent them.
bool SaysInto(const OutputFile& output, int descriptor) {
  struct stat kind;
  return output.Shares(descriptor) &&
         !(fstat(descriptor, &kind) == 0 && S_ISCHR(kind.st_mode) && kind.st_rdev == makedev(1, 3));
}

}  // namespace

std::FILE* SayApartFrom(const OutputFile& output) {
  const bool on_output = output.Shares(STDOUT_FILENO);
  if (!SaysInto(output, STDERR_FILENO)) return on_output ? stderr : stdout;
  std::fflush(stderr);
  PutInPlaceOfStandardError(on_output ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                      : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  return on_output ? nullptr : stdout;
}

}  // namespace vxcam::example
