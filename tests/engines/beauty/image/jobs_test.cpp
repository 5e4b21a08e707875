/*
 * Checks how numbered jobs and bands of rows are spread over threads and how their statuses
 * combine. Latches show that jobs really overlap, injected thread-start faults show that no job is
 * lost, and visit counts show that each row is handled once. The worker numbers handed to the row
 * callback are compared with the threads that ran it.
 */
#include "engines/beauty/image/jobs.h"

#include <gtest/gtest.h>

#include <climits>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/fault_injection.h"

namespace vxcam::beauty {
namespace {

TEST(Jobs, RunSideBySide) {
  // The latch opens only when kWorkerCount jobs wait in it at once. With fewer threads the run
  // would hang here instead of failing an expectation.
  std::latch all_running(kWorkerCount);
  EXPECT_EQ(FbRunJobs(kWorkerCount, [&](int) { return all_running.arrive_and_wait(), kFbOk; }),
            kFbOk);
}

// A call's crew runs the jobs side by side, and one inside it starts no threads of its own.
TEST(Jobs, ACallsCrewKeepsItsThreads) {
  const JobCrew crew;
  // The order matters: the crew is built before the fault is set, so its own threads may start,
  // while the inner crew is built under it. The fault stays in force during the run below, which
  // therefore has to use the threads already there.
  const test::ScopedFault no_thread(test::Fault::kThreadStart, 0);
  const JobCrew inner;
  ASSERT_FALSE(no_thread.struck());
  std::latch all_running(kWorkerCount);
  EXPECT_EQ(FbRunJobs(kWorkerCount, [&](int) { return all_running.arrive_and_wait(), kFbOk; }),
            kFbOk);
}

TEST(Jobs, EachRunsOnceThoughAThreadDoesNotStart) {
  for (int nth = 0; nth < kWorkerCount; ++nth) {
    const test::ScopedFault fault(test::Fault::kThreadStart, nth);
    std::vector<int> runs(50);
    // A job that ran twice would report kFbFailed, and one that was left out would show as 0 in
    // runs. Jobs write separate elements, so the vector needs no lock.
    EXPECT_EQ(FbRunJobs(50, [&](int job) { return ++runs[job] == 1 ? kFbOk : kFbFailed; }), kFbOk);
    EXPECT_EQ(runs, std::vector(50, 1));
  }
}

// The job's number decides, not the time it finishes. kFbNothingDone gives way to a real error
// after it: in the last case job 2's kFbNoMemory wins over job 0's kFbNothingDone and over the
// later errors. No jobs at all count as success.
TEST(Jobs, TheFirstErrorWins) {
  const std::pair<std::vector<FbStatus>, FbStatus> cases[] = {
      {{}, kFbOk},
      {{kFbOk, kFbNothingDone, kFbNotRun}, kFbNothingDone},
      {{kFbNothingDone, kFbOk, kFbNoMemory, kFbOk, kFbFailed, kFbUnsupported}, kFbNoMemory}};
  for (const auto& [statuses, expected] : cases) {
    EXPECT_EQ(FbRunJobs(int(statuses.size()), [&](int job) { return statuses[job]; }), expected);
  }
}

// Each row once, in bands of the height asked for, each band on one worker's thread.
TEST(Jobs, RowBandsCoverEveryRowOnceOnAsFewThreadsAsAsked) {
  // The band height is rows_per_job, at least 1 and at most most_rows: 97 rows asked for in tens
  // but limited to 7 make 13 bands of 7 and one of 6.
  constexpr struct {
    int rows, rows_per_job, threads, most_rows, band_height;
  } kCases[] = {{1, 5, 4, INT_MAX, 1}, {10, 3, 4, INT_MAX, 3}, {97, 10, 2, 7, 7},
                {50, 50, 3, 1, 1},     {8, 0, 1, INT_MAX, 1},  {0, 4, 4, INT_MAX, 0}};
  for (const auto& [rows, rows_per_job, threads, most_rows, band_height] : kCases) {
    const ScopedJobShape shape(threads, most_rows);
    std::vector<int> visits(rows);
    std::mutex mutex;
    std::set<std::thread::id> threads_seen;
    std::set<std::pair<int, std::thread::id>> workers;
    FbRunRowJobs(rows, rows_per_job, [&](int first, int end, int worker) {
      EXPECT_TRUE(end - first == band_height || end == rows) << first;
      for (int row = first; row < end; ++row) ++visits[row];
      // The lock is for the two sets; the row counts above need none as long as the bands don't
      // overlap.
      const std::lock_guard lock(mutex);
      threads_seen.insert(std::this_thread::get_id());
      workers.insert({worker, std::this_thread::get_id()});
      EXPECT_TRUE(worker >= 0 && worker < threads) << worker;
    });
    EXPECT_EQ(visits, std::vector(rows, 1)) << rows;
    EXPECT_LE(int(threads_seen.size()), threads);
    // A thread seen under two worker numbers would add a second pair and make this set the larger
    // one. Callers can thus keep scratch memory per worker number.
    EXPECT_EQ(workers.size(), threads_seen.size()) << "a worker's number is its thread's";
  }
}

}  // namespace
}  // namespace vxcam::beauty
