// Lets a test watch the calls that reach a stand-in, and make one fail.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "vxcam/export.h"

// Only a test program defines it.
extern "C" [[gnu::weak]] VXCAM_EXPORT int vxcam_standin_called(const char* call);

// The encoder's, for a test to look up: how many buffers are lent now, neither taken back nor
// handed to encode.
extern "C" VXCAM_EXPORT uint32_t vxcam_standin_jpeg_loans();

namespace vxcam::standin {

// Returns the status that the test wants of this call: 0 when nobody is watching.
[[gnu::format(printf, 1, 2)]] inline int Report(const char* format, ...) {
  if (!vxcam_standin_called) return 0;
  char call[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(call, sizeof(call), format, arguments);
  va_end(arguments);
  return vxcam_standin_called(call);
}

}  // namespace vxcam::standin
