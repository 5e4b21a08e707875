// Where a file of the device is on this machine.
#pragma once

#include <climits>

namespace vxcam {

// On the device, the path itself. Elsewhere, that path below $VXCAM_DEVICE_ROOT, or else below the
// folder device/ beside the library. A path that does not fit becomes empty, and so opens nothing.
class DevicePath {
 public:
  explicit DevicePath(const char* path);

  const char* c_str() const { return text_; }

 private:
  char text_[PATH_MAX];
};

}  // namespace vxcam
