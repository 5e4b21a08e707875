/*
 * Hands a step's parts to the caller, to the thread's own pool, or to threads started for the
 * call. The pool pointer is thread-local, so creating, using and releasing a pool must happen on
 * one thread. Without a pool, the pool runners fall back to new threads.
 */
#include "engines/superphoto/runtime/parallel.h"

#include <new>
#include <utility>

#include "engines/common/bands.h"
#include "engines/superphoto/runtime/crew.h"
#include "engines/superphoto/runtime/scheduling.h"

namespace vxcam::superphoto {
namespace {

constexpr int kQueuedPartsPerThread = 4;

thread_local Crew* t_pool = nullptr;

int LimitThreads(int threads) { return std::clamp(threads, 1, kMaxBands); }

void RunOnPool(int parts, bool queued, Worker worker) {
  // Hidden while it is busy, so that a step started from inside a worker cannot re-enter it.
  Crew* const pool = std::exchange(t_pool, nullptr);
  pool->Run(parts, [&](int index) { worker({index, parts, queued}); });
  // Until this line a nested step on this thread finds no pool and starts threads instead.
  t_pool = pool;
}

}  // namespace

void vdCreateThreadPool(int count) {
  // Compares limited counts, so asking twice for 40 keeps the pool of 32.
  if (t_pool && t_pool->size() == LimitThreads(count)) return;
  vdReleaseThreadPool();
  // If this allocation fails the pointer stays null, and later steps run on threads started per
  // call.
  t_pool = new (std::nothrow) Crew(count);
}

void vdReleaseThreadPool() { delete std::exchange(t_pool, nullptr); }

ScopedThreadPool::ScopedThreadPool(int count) : made_(!t_pool) {
  if (made_) vdCreateThreadPool(count);
}

ScopedThreadPool::~ScopedThreadPool() {
  if (made_) vdReleaseThreadPool();
}

void vdRunParallel(int threads, Worker worker) {
  if (threads == 1) return worker({0, 1, false});
  vdRunParallelOnPool(threads, worker);
}

void vdRunParallelOnPool(int threads, Worker worker) {
  if (!t_pool) return vdRunParallelOnThreads(threads, worker);
  // A pool of 8 gets 32 parts, so a thread that finishes early can take another.
  RunOnPool(kQueuedPartsPerThread * t_pool->size(), true, worker);
}

void vdRunParallelOnPoolSlots(int threads, Worker worker) {
  if (!t_pool) return vdRunParallelOnThreads(threads, worker);
  RunOnPool(t_pool->size(), false, worker);
}

void vdRunParallelOnThreads(int threads, Worker worker) {
  const int parts = LimitThreads(threads);
  RunBands(parts, [&](int index) { worker({index, parts, false}); });
}

void vdRunParallelOnPersistentWorkers(int threads, Worker worker) {
  Crew crew(threads, [] { vdSetThreadAffinity(0xff); });
  crew.Run(crew.size(), [&](int index) { worker({index, crew.size(), false}); });
}

void RunOrSpawn(int threads, Worker worker) {
  // Limited before negation, because negating the smallest int would overflow: -3 gives 3 parts,
  // -40 gives 32.
  if (threads < 0) return vdRunParallelOnThreads(-std::max(threads, -kMaxBands), worker);
  vdRunParallel(std::max(threads, 1), worker);
}

}  // namespace vxcam::superphoto
