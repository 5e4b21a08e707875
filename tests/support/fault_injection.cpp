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
// Where set, only this thread's calls count.
std::atomic<bool> g_one_thread = false;
std::atomic<pthread_t> g_thread = {};
// Where not 0, the calls fail by this chance instead, and count up.
std::atomic<int> g_per_million = 0;
std::atomic<uint32_t> g_seed = 0;
std::atomic<uint32_t> g_calls = 0;
std::atomic<int> g_failures = 0;

// The chance of a call by its number, in a million: a mix of the bits of both words.
uint32_t Draw(uint32_t seed, uint32_t call) {
  uint64_t z = (uint64_t(seed) << 32 | call) + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return uint32_t((z ^ (z >> 31)) % 1000000);
}

bool Strikes(Fault fault) {
  if (g_armed.load(std::memory_order_relaxed) != int(fault)) return false;
  if (g_one_thread.load(std::memory_order_relaxed) &&
      !pthread_equal(g_thread.load(std::memory_order_relaxed), pthread_self())) {
    return false;
  }
  const int per_million = g_per_million.load(std::memory_order_relaxed);
  if (per_million == 0) return g_calls_left.fetch_sub(1, std::memory_order_relaxed) == 0;
  const uint32_t call = g_calls.fetch_add(1, std::memory_order_relaxed);
  if (Draw(g_seed.load(std::memory_order_relaxed), call) >= uint32_t(per_million)) return false;
  g_failures.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

ScopedFault::ScopedFault(Fault fault, int nth, Callers callers) {
  g_calls_left = nth;
  g_thread = pthread_self();
  g_one_thread = callers == Callers::kThisThread;
  g_armed = int(fault);
}

ScopedFault::~ScopedFault() {
  g_armed = kDisarmed;
  g_one_thread = false;
}

bool ScopedFault::struck() const { return g_calls_left < 0; }

ScopedFaultRate::ScopedFaultRate(Fault fault, int per_million, uint32_t seed) {
  g_calls_left = -1;  // no call that meets the end of this in between fails by count
  g_per_million = per_million;
  g_seed = seed;
  g_calls = 0;
  g_failures = 0;
  g_armed = int(fault);
}

ScopedFaultRate::~ScopedFaultRate() {
  g_armed = kDisarmed;
  g_per_million = 0;
}

int ScopedFaultRate::failures() const { return g_failures; }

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
