// Preloaded into vxcam, fails one allocation alone, where a limit on memory fails every one past
// it, so that a test sees what that allocation's failure does. FAILING_MALLOC names it: the first
// of a number of bytes, or with "@N" after the number the Nth of them; "@N" alone for the Nth
// allocation of any size, by malloc, calloc, realloc or an aligned allocation (operator new among
// them); "job" for the first of the size of the service's record of a job; or "codec" for the first
// that the JPEG codec's library makes itself, that of the records of a coder being made. Where
// FAILING_MALLOC_TALLY names a file, the number of allocations of any size is written there as the
// program exits, so that a test knows how many there are to fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vxcam/service_proc.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<unsigned long long> g_chosen = 0;  // calls so far of those that may be failed
std::atomic<unsigned long long> g_calls = 0;   // of any size

struct Failing {
  size_t size = 0;     // 0 for any, where `any` is set
  bool any = false;    // every allocation counts, whatever its size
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
    if (named[0] == '@') return {.any = true, .nth = std::strtoull(named + 1, nullptr, 10)};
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

// Whether this allocation, of `size` bytes asked for from `caller`, is the one to fail. "@0" fails
// none, and counts them all for the tally.
bool Fails(size_t size, const void* caller) {
  ++g_calls;
  const Failing& failing = FailingCall();
  const bool chosen = failing.any     ? true
                      : failing.codec ? CalledFromCodec(caller)
                                      : size != 0 && size == failing.size;
  if (!chosen || ++g_chosen != failing.nth) return false;
  errno = ENOMEM;  // as the allocator says it, which some callers check
  return true;
}

[[gnu::destructor]] void WriteTally() {
  const char* path = std::getenv("FAILING_MALLOC_TALLY");
  if (!path) return;
  char count[24];
  const int length = std::snprintf(count, sizeof count, "%llu\n", g_calls.load());
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return;
  (void)!write(file, count, size_t(length));
  close(file);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] void* malloc(size_t size) {
  if (Fails(size, __builtin_return_address(0))) return nullptr;
  return __libc_malloc(size);
}

// Only the ways to allocate that `@N` counts fail as well; the others pass through.
extern "C" [[gnu::visibility("default")]] void* calloc(size_t count, size_t size) {
  if (FailingCall().any && Fails(0, nullptr)) return nullptr;
  return __libc_calloc(count, size);
}

extern "C" [[gnu::visibility("default")]] void* realloc(void* block, size_t size) {
  if (FailingCall().any && Fails(0, nullptr)) return nullptr;
  return __libc_realloc(block, size);
}

extern "C" [[gnu::visibility("default")]] void* memalign(size_t alignment, size_t size) {
  if (FailingCall().any && Fails(0, nullptr)) return nullptr;
  return __libc_memalign(alignment, size);
}

extern "C" [[gnu::visibility("default")]] void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

extern "C" [[gnu::visibility("default")]] int posix_memalign(void** block, size_t alignment,
                                                             size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* made = memalign(alignment, size);
  if (!made) return ENOMEM;
  *block = made;
  return 0;
}
