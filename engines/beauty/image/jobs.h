// Numbered jobs shared among a few threads.
#pragma once

#include <optional>

#include "engines/common/bands.h"
#include "engines/common/function_ref.h"
#include "vxcam/fb_types.h"

namespace vxcam::beauty {

inline constexpr int kWorkerCount = 4;

// Runs job(0) ... job(count - 1), each once, and returns when all have finished. Up to kWorkerCount
// threads, the caller's among them, take the jobs in order. A thread that does not start leaves its
// share to the others, so jobs must not wait for each other. They write disjoint data, and
// allocate only through a LockedHeap.
//
// A failing job does not stop the rest. The result is the status of the first job, by number, that
// gave an error; without one, that of the first that gave anything but kFbOk.
FbStatus FbRunJobs(int count, FunctionRef<FbStatus(int job)> job);

// Runs band(first, end, worker) over the bands [0, rows_per_job), [rows_per_job, 2 * rows_per_job)
// ... of `rows` rows, as jobs shared as FbRunJobs shares them. No two bands that run at once have
// the same `worker`, which is below kWorkerCount, so that a band may use that worker's scratch
// memory. The bands depend on nothing but the two counts, so that bands that write disjoint rows
// give the same bytes on any number of threads.
void FbRunRowJobs(int rows, int rows_per_job,
                  FunctionRef<void(int first, int end, int worker)> band);

// The rows of a job over rows `width` samples wide that does about `samples` samples' work, at
// least 1.
int RowsPerJob(int width, int samples);

// While it lives on a thread, the jobs that thread runs go to a crew of kWorkerCount, its own
// unless the caller keeps one already: for a call of the engine, whose many rounds of jobs would
// otherwise start threads for each.
class JobCrew {
 public:
  JobCrew() {
    if (!HandsBandsToCrew()) crew_.emplace(kWorkerCount);
  }
  JobCrew(const JobCrew&) = delete;

 private:
  std::optional<BandCrew> crew_;
};

// While it lives, the jobs run on at most `threads` threads, the caller's among them, and jobs of
// rows (RowsPerJob, FbRunRowJobs) have at most `most_rows` rows: for tests that show that neither
// shows in a result. One at a time, made on a thread that runs no jobs.
class ScopedJobShape {
 public:
  ScopedJobShape(int threads, int most_rows);
  ScopedJobShape(const ScopedJobShape&) = delete;
  ~ScopedJobShape();
};

}  // namespace vxcam::beauty
