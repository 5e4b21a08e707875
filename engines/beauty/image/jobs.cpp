/*
 * Hands out numbered jobs through a shared atomic counter, so a worker that finishes early takes
 * more of them. Statuses are gathered per worker and merged at the end; row jobs are numbered
 * bands without a status. Two process-wide limits cap the threads and the band height.
 */
#include "engines/beauty/image/jobs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <tuple>

#include "engines/common/bands.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// The least is the one to report: errors, then other statuses, then success; each by job number.
struct JobResult {
  auto Rank() const { return std::tuple(status == kFbOk, status > 0, job); }
  bool operator<(const JobResult& other) const { return Rank() < other.Rank(); }

  FbStatus status = kFbOk;
  int job = 0;
};

// What a ScopedJobShape sets.
std::atomic<int> thread_limit = kWorkerCount;
std::atomic<int> band_limit = INT_MAX;

int Threads(int jobs) { return std::min(jobs, thread_limit.load(std::memory_order_relaxed)); }

}  // namespace

FbStatus FbRunJobs(int count, FunctionRef<FbStatus(int job)> job) {
  std::atomic<int> next = 0;
  // One slot per worker needs no lock. Slots of idle workers keep kFbOk and cannot hide a failure.
  JobResult gravest[kWorkerCount];
  RunBands(Threads(count), [&](int worker) {
    for (int i = next++; i < count; i = next++) {
      gravest[worker] = std::min(gravest[worker], JobResult{job(i), i});
    }
  });
  return std::min_element(gravest, gravest + kWorkerCount)->status;
}

void FbRunRowJobs(int rows, int rows_per_job,
                  FunctionRef<void(int first, int end, int worker)> band) {
  if (rows <= 0) return;
  // The clamp needs a limit of at least 1, which ScopedJobShape keeps. For 100 rows in bands of
  // 32, the fourth band is 96 ... 99.
  rows_per_job = std::clamp(rows_per_job, 1, band_limit.load(std::memory_order_relaxed));
  const int count = DivideRoundingUp(rows, rows_per_job);
  std::atomic<int> next = 0;
  RunBands(Threads(count), [&](int worker) {
    for (int i = next++; i < count; i = next++) {
      band(i * rows_per_job, std::min((i + 1) * rows_per_job, rows), worker);
    }
  });
}

int RowsPerJob(int width, int samples) {
  return std::min(DivideRoundingUp(std::max(samples, 1), std::max(width, 1)),
                  band_limit.load(std::memory_order_relaxed));
}

ScopedJobShape::ScopedJobShape(int threads, int most_rows) {
  thread_limit = std::clamp(threads, 1, kWorkerCount);
  band_limit = std::max(most_rows, 1);
}

ScopedJobShape::~ScopedJobShape() {
  // Restores the defaults, not the values found, so these objects must not nest.
  thread_limit = kWorkerCount;
  band_limit = INT_MAX;
}

}  // namespace vxcam::beauty
