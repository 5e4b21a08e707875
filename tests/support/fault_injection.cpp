#include "tests/support/fault_injection.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace vxcam::test {
namespace {

constexpr int kDisarmed = -1;

// Relaxed, so that ThreadSanitizer does not take them for synchronisation between the callers.
std::atomic<int> g_armed = kDisarmed;
std::atomic<int> g_calls_left = 0;

bool Strikes(Fault fault) {
  return g_armed.load(std::memory_order_relaxed) == int(fault) &&
         g_calls_left.fetch_sub(1, std::memory_order_relaxed) == 0;
}

}  // namespace

ScopedFault::ScopedFault(Fault fault, int nth) {
  g_calls_left = nth;
  g_armed = int(fault);
}

ScopedFault::~ScopedFault() { g_armed = kDisarmed; }

bool ScopedFault::struck() const { return g_calls_left < 0; }

// Visible, because the linker also wraps the references of a sanitized shared library.
#pragma GCC visibility push(default)
extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void* RealNew(size_t size, const std::nothrow_t&) asm("__real_" NOTHROW_NEW);
void* WrapNew(size_t size, const std::nothrow_t&) asm("__wrap_" NOTHROW_NEW);

void* __wrap_malloc(size_t size) {
  return Strikes(Fault::kAllocation) ? nullptr : __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
  return Strikes(Fault::kAllocation) ? nullptr : __real_calloc(count, size);
}

void* WrapNew(size_t size, const std::nothrow_t& tag) {
  return Strikes(Fault::kAllocation) ? nullptr : RealNew(size, tag);
}

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*main)(void*),
                          void* argument) {
  if (Strikes(Fault::kThreadStart)) return EAGAIN;
  return __real_pthread_create(thread, attributes, main, argument);
}
}
#pragma GCC visibility pop

}  // namespace vxcam::test
