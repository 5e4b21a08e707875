#include "engines/beauty/image/jobs.h"

#include <algorithm>
#include <atomic>
#include <tuple>

#include "engines/common/bands.h"

namespace vxcam::beauty {
namespace {

// The least is the one to report: errors, then other statuses, then success; each by job number.
struct JobResult {
  auto Rank() const { return std::tuple(status == kFbOk, status > 0, job); }
  bool operator<(const JobResult& other) const { return Rank() < other.Rank(); }

  FbStatus status = kFbOk;
  int job = 0;
};

}  // namespace

FbStatus FbRunJobs(int count, FunctionRef<FbStatus(int job)> job) {
  std::atomic<int> next = 0;
  JobResult gravest[kWorkerCount];
  RunBands(std::min(count, kWorkerCount), [&](int worker) {
    for (int i = next++; i < count; i = next++) {
      gravest[worker] = std::min(gravest[worker], JobResult{job(i), i});
    }
  });
  return std::min_element(gravest, gravest + kWorkerCount)->status;
}

}  // namespace vxcam::beauty
