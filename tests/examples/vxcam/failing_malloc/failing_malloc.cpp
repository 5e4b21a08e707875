// Preloaded into vxcam, fails the first malloc of the size that FAILING_MALLOC names, a number of
// bytes or "job" for the service's record of a job, and no other: so that a test sees what one
// allocation that fails alone does, where a limit on memory fails every one past it.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "vxcam/service_proc.h"

extern "C" void* __libc_malloc(size_t size);

namespace {

std::atomic<bool> g_struck = false;

// Read once; getenv and strtoull allocate nothing.
size_t FailingSize() {
  static const size_t size = [] {
    const char* named = std::getenv("FAILING_MALLOC");
    if (!named) return size_t{0};
    if (std::strcmp(named, "job") == 0) return sizeof(service_job_t);
    return size_t(std::strtoull(named, nullptr, 10));
  }();
  return size;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] void* malloc(size_t size) {
  if (size != 0 && size == FailingSize() && !g_struck.exchange(true)) return nullptr;
  return __libc_malloc(size);
}
