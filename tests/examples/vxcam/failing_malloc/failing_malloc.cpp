// Preloaded into vxcam, fails one malloc alone, where a limit on memory fails every one past it, so
// that a test sees what that allocation's failure does. FAILING_MALLOC names it: the first of a
// number of bytes, or with "@N" after the number the Nth of them; "job" for the first of the size
// of the service's record of a job; or "codec" for the first that the JPEG codec's library makes
// itself, that of the records of a coder being made.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "vxcam/service_proc.h"

extern "C" void* __libc_malloc(size_t size);

namespace {

std::atomic<unsigned long long> g_chosen = 0;  // calls so far of those that may be failed

struct Failing {
  size_t size = 0;     // 0 for any
  bool codec = false;  // only a call from the codec's library
  unsigned long long nth = 1;
};

// Read once; getenv and strtoull allocate nothing.
const Failing& FailingCall() {
  static const Failing failing = []() -> Failing {
    const char* named = std::getenv("FAILING_MALLOC");
    if (!named) return {};
    if (std::strcmp(named, "job") == 0) return {.size = sizeof(service_job_t)};
    if (std::strcmp(named, "codec") == 0) return {.codec = true};
    char* end = nullptr;
    const Failing sized = {.size = size_t(std::strtoull(named, &end, 10))};
    return *end == '@' ? Failing{.size = sized.size, .nth = std::strtoull(end + 1, nullptr, 10)}
                       : sized;
  }();
  return failing;
}

// dladdr takes a lock of the loader's but allocates nothing.
bool CalledFromCodec(const void* caller) {
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libjpeg");
}

}  // namespace

extern "C" [[gnu::visibility("default")]] void* malloc(size_t size) {
  const Failing& failing = FailingCall();
  const bool chosen = failing.codec ? CalledFromCodec(__builtin_return_address(0))
                                    : size != 0 && size == failing.size;
  if (chosen && ++g_chosen == failing.nth) return nullptr;
  return __libc_malloc(size);
}
