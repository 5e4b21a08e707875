// The platform interface over the device's own calls.
#include <sys/sysinfo.h>

#include <cstdarg>
#include <cstdio>

#include "platform/android/system_libraries.h"
#include "platform/clock.h"
#include "platform/device_path.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/properties.h"
#include "platform/trace.h"

namespace vxcam {

void Log(LogPriority priority, const char* tag, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  __android_log_print(int(priority), tag, "%s", text);
}

PropertyValue GetProperty(const char* key, const char* fallback) {
  PropertyValue value = {};
  property_get(key, value.text, fallback);
  return value;
}

bool BeginTraceSection(const char* name) {
  constexpr uint64_t kCameraTag = 1 << 10;
  if (!atrace_is_ready) atrace_setup();
  if (!(atrace_enabled_tags & kCameraTag)) return false;
  atrace_begin_body(name);
  return true;
}

void EndTraceSection() { atrace_end_body(); }

int64_t SystemTime(Clock clock) { return systemTime(int(clock)); }

int64_t TotalMemoryMiB() {
  struct sysinfo info;
  return sysinfo(&info) == 0 ? int64_t(uint64_t{info.totalram} * info.mem_unit >> 20) : -1;
}

DevicePath::DevicePath(const char* path) {
  if (size_t(std::snprintf(text_, sizeof(text_), "%s", path)) >= sizeof(text_)) text_[0] = '\0';
}

}  // namespace vxcam
