#include "examples/vxcam/own_lines.h"

#include <fcntl.h>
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

}  // namespace

std::FILE* SayApartFrom(const OutputFile& output) {
  const bool on_output = output.Shares(STDOUT_FILENO);
  if (!output.Shares(STDERR_FILENO)) return on_output ? stderr : stdout;
  std::fflush(stderr);
  PutInPlaceOfStandardError(on_output ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                      : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  return on_output ? nullptr : stdout;
}

}  // namespace vxcam::example
