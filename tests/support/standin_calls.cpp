#include "tests/support/standin_calls.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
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

// The hold: its prefix, the calls that have come to it, and those that it has let on.
std::condition_variable g_hold_changed;
std::string g_holding;
int g_arrived = 0;
int g_let = 0;
int g_waiting = 0;

// Needs the lock held; the wait gives it up meanwhile, so that held calls can leave.
void Unhold(std::unique_lock<std::mutex>& lock) {
  g_holding.clear();
  g_hold_changed.notify_all();
  // Nothing may stay in a hold that has ended.
  g_hold_changed.wait(lock, [] { return g_waiting == 0; });
  // Only once all have left, so that the next hold's tickets start at 0 and no earlier Let counts
  // for them.
  g_arrived = g_let = 0;
}

void Watch(bool watching) {
  std::unique_lock lock(g_mutex);
  Unhold(lock);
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

void StandinCalls::Hold(std::string_view prefix) {
  std::unique_lock lock(g_mutex);
  Unhold(lock);
  g_holding = prefix;
}

bool StandinCalls::AwaitHeld() {
  std::unique_lock lock(g_mutex);
  return g_hold_changed.wait_for(lock, std::chrono::minutes(1), [] { return g_arrived > g_let; });
}

void StandinCalls::Let() {
  const std::lock_guard lock(g_mutex);
  ++g_let;
  g_hold_changed.notify_all();
}

void StandinCalls::LetAll() {
  std::unique_lock lock(g_mutex);
  Unhold(lock);
}

int LentEncoderBuffers() {
  const DevicePath path("/system/vendor/lib/libmmjpeg_interface.so");
  // RTLD_NOLOAD gives a handle only if the library is already loaded, and that handle is a
  // reference for dlclose to return.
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
  std::unique_lock lock(g_mutex);
  if (!g_watching) return 0;
  g_calls.emplace_back(call);
  // Settled before the wait, during which Take may empty g_calls and Fail may change the prefix.
  const bool failing = !g_failing.empty() && g_calls.back().starts_with(g_failing);
  if (!g_holding.empty() && g_calls.back().starts_with(g_holding)) {
    const int ticket = g_arrived++;
    ++g_waiting;
    g_hold_changed.notify_all();
    // Calls leave in order of arrival: after one Let g_let is 1, so ticket 0 goes on and ticket 1
    // waits.
    g_hold_changed.wait(lock, [&] { return g_let > ticket || g_holding.empty(); });
    --g_waiting;
    g_hold_changed.notify_all();
  }
  return failing ? -5 : 0;
}
