/*
 * Checks how work is split among threads. The first test counts the parts that each way of running
 * gives, with and without a pool; the second makes allocations or thread starts fail and expects
 * complete coverage all the same; the third follows a detached thread that is bound to one
 * processor.
 */
#include "engines/superphoto/runtime/parallel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engines/superphoto/runtime/scheduling.h"
#include "tests/support/fault_injection.h"
#include "tests/support/tally.h"

namespace vxcam::superphoto {
namespace {

// The number of parts, once it is sure that each ran exactly once.
int CountParts(void (*run)(int, Worker), int threads) {
  // Each part increments its own element, so a part that ran twice or never shows up in the
  // comparison with the reported count.
  std::vector<int> runs(128);
  std::atomic<int> parts = 0;
  run(threads, [&](Part part) { ++runs[part.index], parts = part.count; });
  for (int i = 0; i < 128; ++i) EXPECT_EQ(runs[i], i < parts) << i;
  return parts;
}

TEST(Parallel, ThePoolDecidesTheNumberOfParts) {
  EXPECT_EQ(CountParts(vdRunParallel, 40), 32);
  EXPECT_EQ(CountParts(vdRunParallel, -3), 1);
  EXPECT_EQ(CountParts(vdRunParallelOnPersistentWorkers, 5), 5);
  const ScopedThreadPool pool(3);
  // A pool of 3 gives four parts per thread, 12, whatever number above one is asked for.
  for (int round = 0; round < 200; ++round) EXPECT_EQ(CountParts(vdRunParallel, 2), 12);
  {
    const ScopedThreadPool inner(5);  // one step's pool inside a call's: the call's serves both
    EXPECT_EQ(CountParts(vdRunParallel, 2), 12);
  }
  // The end of the inner pool must leave the outer one running.
  EXPECT_EQ(CountParts(vdRunParallel, 2), 12);
  EXPECT_EQ(CountParts(vdRunParallel, 1), 1);
  EXPECT_EQ(CountParts(vdRunParallelOnPoolSlots, 1), 3);
  EXPECT_EQ(CountParts(vdRunParallelOnJoinedThreads, 2), 2);
  vdCreateThreadPool(0);
  EXPECT_EQ(CountParts(vdRunParallel, 2), 4);
}

TEST(Parallel, EveryIndexIsCoveredOnceWhateverFails) {
  for (test::Fault kind : {test::Fault::kAllocation, test::Fault::kThreadStart}) {
    for (int nth = 0; nth < 5; ++nth) {
      // The fault is armed before the pool is made, so it can strike while the pool starts as well
      // as later.
      const test::ScopedFault fault(kind, nth);
      const ScopedThreadPool pool(4);
      for (int count : {0, 1, 6, 100}) {
        std::vector<int> visits(count);
        ForEachRange(count, 4, [&](Range range) {
          for (int i = range.first; i <= range.last; ++i) ++visits[i];
        });
        EXPECT_EQ(visits, std::vector<int>(count, 1));
      }
    }
  }
}

TEST(Scheduling, DetachedThreadGetsACopyAndKeepsToItsProcessor) {
  struct Request {
    int cpu;
    bool* stayed;
    test::Tally* done;
  };
  bool stayed = false;
  test::Tally done;
  const Request request = {vdGetCurrentCpu(), &stayed, &done};
  if (request.cpu >= 31) GTEST_SKIP() << "beyond the reach of a mask";
  const auto routine = [](void* copy) -> void* {
    // The thread owns the copy, so it takes the values out before freeing it.
    const Request wanted = *static_cast<Request*>(copy);
    std::free(copy);
    vdSetThreadAffinity(1 << wanted.cpu);
    *wanted.stayed = vdGetCurrentCpu() == wanted.cpu;
    // This comes last: once counted, the test may return, and the locals behind these pointers are
    // gone.
    wanted.done->Add();
    return nullptr;
  };
  ASSERT_TRUE(vdStartThreadWithCopy(routine, &request, sizeof(request)));
  ASSERT_TRUE(done.Await());
  EXPECT_TRUE(stayed);
}

}  // namespace
}  // namespace vxcam::superphoto
