// Runs started jobs, one at a time, up to the point where their output can be encoded.
#pragma once

#include <algorithm>
#include <atomic>

#include "framework/core/event_thread.h"
#include "framework/service/jpeg_stage.h"

namespace vxcam {

class JobRunner {
 public:
  // Its post-process thread and its job thread, from Start to Stop.
  static constexpr int kThreads = 2;

  JobRunner(service_proc_t* proc, JpegStage* jpeg) : proc_(proc), jpeg_(jpeg) {}

  [[nodiscard]] bool Start();

  // Every job submitted still runs.
  void Stop();

  // What a job's admission counts from its init_job (admission.h): its frames, and as much for its
  // output as a copied frame 0 would give, times a SuperPhoto job's upscale in each direction.
  static uint64_t BytesToHold(const service_job_t& job);
  // The same for the job of `type` that `settings` would make.
  static uint64_t BytesToHold(uint32_t type, const service_job_init_t& settings);

  // On success, takes over all that the job owns, with the place and the bytes that its admission
  // counted, its output's set to what its layout takes, and holds them (job_share.h) until it ends.
  [[nodiscard]] bool Submit(const service_job_t& job);

  // Places among the unfinished jobs, those admitted and not ended: still open in their clients,
  // or started. One is taken where fewer than `most` are, in one step with the check, so that of
  // two jobs that find the last place only one takes it.
  [[nodiscard]] bool TakePlace(int most) {
    for (int taken = places_; taken < most;) {
      if (places_.compare_exchange_weak(taken, taken + 1)) return true;
    }
    return false;
  }
  void GiveUpPlace() { --places_; }

  // The unfinished jobs but the one that the job thread is at work on: those still open, and those
  // that wait to run, for the host's post-process, or for their streams to be encoded and taken by
  // the host's callback.
  int waiting_jobs() const { return std::max(places_ - at_work_, 0); }

 private:
  // The handler that receives it owns the job, and the request where there is one; a job that has
  // no request yet also holds the bytes counted for its output.
  struct Handover {
    service_job_t* job;
    JpegRequest* request;
    uint64_t output_bytes;
  };

  void job_exe(Handover* handover);
  void do_post_process(Handover* handover);

  std::unique_ptr<JpegRequest> PrepareOutput(service_job_t& job, JobShare share);
  [[nodiscard]] bool Develop(service_job_t& job, camera_image_t& out);
  void Finish(service_job_t& job, std::unique_ptr<JpegRequest> request);

  static constexpr uint32_t kRun = 0;
  static constexpr EventRow kJobEvents[] = {Async<&JobRunner::job_exe>(kRun)};
  static constexpr EventRow kPostProcessEvents[] = {Async<&JobRunner::do_post_process>(kRun)};

  service_proc_t* proc_;
  JpegStage* jpeg_;
  // Admitted and not ended. The shares that count the started ones end, at the latest, with the
  // JpegStage's Stop, which the process calls before it lets go of either.
  std::atomic<int> places_ = 0;
  std::atomic<int> at_work_ = 0;  // 1 while the job thread runs a job
  EventThread post_process_thread_;
  EventThread job_thread_;
};

}  // namespace vxcam
