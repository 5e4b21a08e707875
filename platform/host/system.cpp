// The platform interface over the simulated device's settings. Trace sections go to the log.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/device_path.h"
#include "platform/host/settings.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/properties.h"
#include "platform/trace.h"

namespace vxcam {
namespace {

constexpr char kTraceTag[] = "TRACE";

int64_t Read(clockid_t clock) {
  timespec now = {};
  clock_gettime(clock, &now);
  return now.tv_sec * kNanosPerSecond + now.tv_nsec;
}

// The file that this code was loaded from.
const char* OwnFile() {
  Dl_info info = {};
  return dladdr(kTraceTag, &info) && info.dli_fname ? info.dli_fname : "";
}

}  // namespace

PropertyValue GetProperty(const char* key, const char* fallback) {
  const char* setting = host::FindSetting(key);
  PropertyValue value;
  std::snprintf(value.text, sizeof(value.text), "%s", setting && *setting ? setting : fallback);
  return value;
}

// With the time and the thread, so that a reader of the log can tell what each section took.
bool BeginTraceSection(const char* name) {
  Log(LogPriority::kVerbose, kTraceTag, "begin %s, %lld ns, thread %ld", name,
      static_cast<long long>(Read(CLOCK_MONOTONIC)), static_cast<long>(syscall(SYS_gettid)));
  return true;
}

void EndTraceSection() {
  Log(LogPriority::kVerbose, kTraceTag, "end, %lld ns, thread %ld",
      static_cast<long long>(Read(CLOCK_MONOTONIC)), static_cast<long>(syscall(SYS_gettid)));
}

int64_t SystemTime(Clock clock) {
  if (clock == Clock::kMonotonic) return Read(CLOCK_MONOTONIC);
  if (clock == Clock::kBoot) return Read(CLOCK_BOOTTIME);
  return Read(CLOCK_REALTIME) + get_prop("device.clock.shift.ms", "0") * kNanosPerMilli;
}

int64_t TotalMemoryMiB() { return get_prop("device.memory.mib", "6144"); }

DevicePath::DevicePath(const char* path) {
  const char* joint = path[0] == '/' ? "" : "/";
  int length;
  if (const char* root = host::FindSetting("device.root"); root && *root) {
    length = std::snprintf(text_, sizeof(text_), "%s%s%s", root, joint, path);
  } else {
    const char* file = OwnFile();
    const char* slash = std::strrchr(file, '/');
    const int folder_length = slash ? int(slash + 1 - file) : 0;
    length =
        std::snprintf(text_, sizeof(text_), "%.*sdevice%s%s", folder_length, file, joint, path);
  }
  if (size_t(length) >= sizeof(text_)) text_[0] = '\0';
}

}  // namespace vxcam
