// Working memory kept from one job to the next.
#include "framework/core/working_memory.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/fault_injection.h"

namespace vxcam::test {
namespace {

constexpr size_t kBlock = 1 << 20;

TEST(WorkingMemory, KeepsOneBlockForTheNextJobOfItsSizeWhileAUserLives) {
  void* first;
  {
    const WorkingMemoryUser user;
    {
      const WorkingMemory job = WorkingMemory::Take(kBlock);
      ASSERT_TRUE(job);
      first = job.data();
      EXPECT_EQ(WorkingMemory::KeptBytes(), 0u);
    }
    EXPECT_EQ(WorkingMemory::KeptBytes(), kBlock);
    {
      const WorkingMemory again = WorkingMemory::Take(kBlock);
      EXPECT_EQ(again.data(), first);
      // Never to two jobs at once: while the first holds it, the second gets a block of its own.
      const WorkingMemory other = WorkingMemory::Take(kBlock);
      ASSERT_TRUE(other);
      EXPECT_NE(other.data(), first);
    }
    // One block is kept, the last given back; a job of another size gives it back.
    EXPECT_EQ(WorkingMemory::KeptBytes(), kBlock);
    { const WorkingMemory larger = WorkingMemory::Take(2 * kBlock); }
    EXPECT_EQ(WorkingMemory::KeptBytes(), 2 * kBlock);
  }
  EXPECT_EQ(WorkingMemory::KeptBytes(), 0u);  // the last user has ended
  { const WorkingMemory unused = WorkingMemory::Take(kBlock); }
  EXPECT_EQ(WorkingMemory::KeptBytes(), 0u);  // none lives to use it
}

// Whether the task of the process's thread `id` still has its memory: one that has been joined can
// stay listed for a moment as it leaves, but has given its memory up by then.
bool HoldsItsMemory(const char* id) {
  char path[300], stat[1024] = {};
  std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", id);
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  const size_t length = std::fread(stat, 1, sizeof stat - 1, file);
  std::fclose(file);
  stat[length] = '\0';
  // The fields after the name, which ends the last ')': the state, then 19 more, then the size of
  // the address space.
  const char* field = std::strrchr(stat, ')');
  for (int skipped = 0; field && skipped < 21; ++skipped) field = std::strchr(field + 1, ' ');
  return field && std::strtoull(field + 1, nullptr, 10) != 0;
}

// The threads of the process that bear the watch's name and still hold their memory; -1 where they
// cannot be counted.
int WatchThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    char path[300], name[32] = {};
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
    if (FILE* comm = std::fopen(path, "r")) {
      if (std::fgets(name, sizeof name, comm)) name[std::strcspn(name, "\n")] = '\0';
      std::fclose(comm);
    }
    count += std::strcmp(name, kWorkingMemoryWatchName) == 0 && HoldsItsMemory(entry->d_name);
  }
  closedir(tasks);
  return count;
}

// A host that has ended its instances may start as many threads again as it had before: the limit
// on threads leaves it no room for a watch that is still on its way out.
TEST(WorkingMemory, LeavesNoThreadOnceTheLastUserHasEnded) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "under an emulator a joined thread's own thread outlives the join";
#endif
  if (WatchThreads() < 0) GTEST_SKIP() << "no /proc/self/task to count threads in";
  for (int round = 0; round < 20; ++round) {
    {
      const WorkingMemoryUser user;
      { const WorkingMemory job = WorkingMemory::Take(kBlock); }
      ASSERT_EQ(WorkingMemory::KeptBytes(), kBlock);  // and so its watch has started
      ASSERT_EQ(WatchThreads(), 1) << "round " << round;
    }
    ASSERT_EQ(WatchThreads(), 0) << "round " << round;
  }
}

TEST(WorkingMemory, GivesTheBlockBackOnceItHasWaitedForAJob) {
  const WorkingMemoryUser user;
  { const WorkingMemory job = WorkingMemory::Take(kBlock); }
  ASSERT_EQ(WorkingMemory::KeptBytes(), kBlock);
  EXPECT_TRUE(WorkingMemory::AwaitNoneKept(kWorkingMemoryIdleNanos + 30 * kNanosPerSecond));
}

TEST(WorkingMemory, SaysThatMemoryRanShortAndKeepsNothingWithoutItsWatch) {
  const WorkingMemoryUser user;
  {
    const ScopedFault fault(Fault::kAllocation, 0, Callers::kThisThread);
    EXPECT_FALSE(WorkingMemory::Take(kBlock));
  }
  WorkingMemory block = WorkingMemory::Take(kBlock);
  ASSERT_TRUE(block);
  const ScopedFault fault(Fault::kThreadStart, 0, Callers::kThisThread);
  block = WorkingMemory();
  // Where the watch of an earlier block still ran, none had to start.
  if (fault.struck()) {
    EXPECT_EQ(WorkingMemory::KeptBytes(), 0u);
  }
}

// Each job marks its block as its own and finds the mark unchanged at its end.
TEST(WorkingMemory, HandsABlockToOneJobAtATime) {
  const WorkingMemoryUser user;
  constexpr int kJobs = 4, kRounds = 200;
  std::atomic<int> shared = 0;
  std::vector<std::thread> jobs;
  for (int id = 1; id <= kJobs; ++id) {
    jobs.emplace_back([id, &shared] {
      for (int round = 0; round < kRounds; ++round) {
        const WorkingMemory block = WorkingMemory::Take(4096);
        if (!block) continue;
        auto* bytes = static_cast<uint8_t*>(block.data());
        std::memset(bytes, id, block.size());
        std::this_thread::yield();
        for (size_t i = 0; i < block.size(); i += 512) shared += bytes[i] != id;
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(shared, 0);
}

}  // namespace
}  // namespace vxcam::test
