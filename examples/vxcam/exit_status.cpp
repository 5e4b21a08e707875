/*
 * Prints why the run ends on standard error, then exits with the status.
 */
#include "examples/vxcam/exit_status.h"

#include <cstdio>
#include <cstdlib>

namespace vxcam::example {

void Fail(const std::string& reason, ExitStatus status) {
  std::fprintf(stderr, "vxcam: %s\n", reason.c_str());
  std::exit(status);
}

}  // namespace vxcam::example
