#include "tests/support/standin_calls.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

#include "platform/device_path.h"
#include "standins/report.h"

namespace vxcam::test {
namespace {

std::mutex g_mutex;
bool g_watching = false;
Calls g_calls;
std::string g_failing;

void Watch(bool watching) {
  const std::lock_guard lock(g_mutex);
  g_watching = watching;
  g_calls.clear();
  g_failing.clear();
}

}  // namespace

StandinCalls::StandinCalls() { Watch(true); }
StandinCalls::~StandinCalls() { Watch(false); }

Calls StandinCalls::Take(std::string_view prefix) {
  const std::lock_guard lock(g_mutex);
  std::erase_if(g_calls, [&](const std::string& call) { return !call.starts_with(prefix); });
  return std::exchange(g_calls, {});
}

void StandinCalls::Fail(std::string_view prefix) {
  const std::lock_guard lock(g_mutex);
  g_failing = prefix;
}

int LentEncoderBuffers() {
  const DevicePath path("/system/vendor/lib/libmmjpeg_interface.so");
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!library) return -1;
  const auto loans = reinterpret_cast<decltype(&vxcam_standin_jpeg_loans)>(
      dlsym(library, "vxcam_standin_jpeg_loans"));
  const int lent = loans ? int(loans()) : -1;
  dlclose(library);
  return lent;
}

}  // namespace vxcam::test

int vxcam_standin_called(const char* call) {
  using namespace vxcam::test;
  const std::lock_guard lock(g_mutex);
  if (!g_watching) return 0;
  g_calls.emplace_back(call);
  return !g_failing.empty() && g_calls.back().starts_with(g_failing) ? -5 : 0;
}
