#include "examples/vxcam/exit_status.h"

#include <cstdio>
#include <cstdlib>

namespace vxcam::example {

void Fail(const std::string& reason) {
  std::fprintf(stderr, "vxcam: %s\n", reason.c_str());
  std::exit(kNothingWritten);
}

}  // namespace vxcam::example
