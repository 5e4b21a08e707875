#include "engines/beauty/image/jobs.h"

#include <gtest/gtest.h>

#include <latch>

#include "tests/support/fault_injection.h"

namespace vxcam::beauty {
namespace {

TEST(Jobs, RunSideBySide) {
  std::latch all_running(kWorkerCount);
  EXPECT_EQ(FbRunJobs(kWorkerCount, [&](int) { return all_running.arrive_and_wait(), kFbOk; }),
            kFbOk);
}

TEST(Jobs, EachRunsOnceThoughAThreadDoesNotStart) {
  for (int nth = 0; nth < kWorkerCount; ++nth) {
    const test::ScopedFault fault(test::Fault::kThreadStart, nth);
    std::vector<int> runs(50);
    EXPECT_EQ(FbRunJobs(50, [&](int job) { return ++runs[job] == 1 ? kFbOk : kFbFailed; }), kFbOk);
    EXPECT_EQ(runs, std::vector(50, 1));
  }
}

TEST(Jobs, TheFirstErrorWins) {
  const std::pair<std::vector<FbStatus>, FbStatus> cases[] = {
      {{}, kFbOk},
      {{kFbOk, kFbNothingDone, kFbNotRun}, kFbNothingDone},
      {{kFbNothingDone, kFbOk, kFbNoMemory, kFbOk, kFbFailed, kFbUnsupported}, kFbNoMemory}};
  for (const auto& [statuses, expected] : cases) {
    EXPECT_EQ(FbRunJobs(int(statuses.size()), [&](int job) { return statuses[job]; }), expected);
  }
}

}  // namespace
}  // namespace vxcam::beauty
